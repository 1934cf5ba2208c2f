// The preview as the saver shows it and photos as phones and cameras give
// them, in headless Chromium: the preview's default screen and settings,
// its frames drawn from the changed rows equal to the engine's, full screen
// and back, the still photo while held; a photo with an EXIF orientation
// opening upright, rotating with undo, a huge JPEG scaled down after the
// offer. Screenshots go to QX_SCREENSHOTS when it names a folder.

import { describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import { readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { paths, useStudioPage } from './harness.mjs';

let page, scratch;

const screenshot = (name) => page.screenshot({ path: join(process.env.QX_SCREENSHOTS || scratch.dir, `${name}.png`) });

async function openFixture(name) {
  const input = await page.$('#open-input');
  await input.uploadFile(join(paths.fixtures, name));
}

// A digest of the preview canvas, or of the frame the engine renders.
const canvasDigest = () => page.evaluate(() => {
  const canvas = document.getElementById('preview-canvas');
  const data = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height).data;
  return `${canvas.width}x${canvas.height}:${data.reduce((hash, v) => Math.imul(hash ^ v, 16777619), 2166136261) >>> 0}`;
});
const frameDigest = (options) => page.evaluate(async (frameOptions) => {
  const frame = await studio.renderFrame(frameOptions);
  return `${frame.width}x${frame.height}:${frame.pixels.reduce((hash, v) => Math.imul(hash ^ v, 16777619), 2166136261) >>> 0}`;
}, options);

// lake.jpg with an EXIF orientation: 6 means "turn it a quarter turn
// clockwise to see it upright", as a phone held upright records it.
function withOrientation(jpeg, orientation) {
  const tiff = Buffer.alloc(26);
  tiff.write('II*\0', 0, 'latin1');
  tiff.writeUInt32LE(8, 4);
  tiff.writeUInt16LE(1, 8);
  tiff.writeUInt16LE(0x0112, 10);
  tiff.writeUInt16LE(3, 12);
  tiff.writeUInt32LE(1, 14);
  tiff.writeUInt16LE(orientation, 18);
  const body = Buffer.concat([Buffer.from('Exif\0\0', 'latin1'), tiff]);
  const header = Buffer.from([0xff, 0xe1, (body.length + 2) >> 8, (body.length + 2) & 255]);
  return Buffer.concat([jpeg.subarray(0, 2), header, body, jpeg.subarray(2)]);
}

// The picture's own pixels (a fresh photo has no water, so frame 1 is the picture).
const picture = () => page.evaluate(async () => {
  const frame = await studio.renderFrame({ frames: 1 });
  return { width: frame.width, height: frame.height, pixels: Array.from(frame.pixels) };
});

// RGBA pixels of width x height turned a quarter turn clockwise.
function turnedClockwise({ width, height, pixels }) {
  const out = new Array(pixels.length);
  for (let y = 0; y < height; y++) {
    for (let x = 0; x < width; x++) {
      for (let c = 0; c < 4; c++) out[(x * height + (height - 1 - y)) * 4 + c] = pixels[(y * width + x) * 4 + c];
    }
  }
  return { width: height, height: width, pixels: out };
}

const meanDifference = (a, b) => a.pixels.reduce((sum, v, i) => sum + Math.abs(v - b.pixels[i]), 0) / a.pixels.length;

// A real grey JPEG far larger than the browser can hold (dark above, light
// below), its rows streamed into cjpeg.
function hugeJpeg(file, width, height) {
  return new Promise((resolve, reject) => {
    const encoder = spawn('cjpeg', ['-grayscale', '-quality', '75', '-outfile', file], { stdio: ['pipe', 'ignore', 'inherit'] });
    encoder.on('error', reject);
    encoder.on('exit', (code) => (code === 0 ? resolve(file) : reject(new Error(`cjpeg ended with ${code}`))));
    const dark = Buffer.alloc(width * 64, 50);
    const light = Buffer.alloc(width * 64, 210);
    let row = 0;
    const write = () => {
      while (row < height) {
        const rows = Math.min(64, height - row);
        const chunk = (row < height / 2 ? dark : light).subarray(0, rows * width);
        row += rows;
        if (!encoder.stdin.write(chunk)) return encoder.stdin.once('drain', write);
      }
      encoder.stdin.end();
    };
    encoder.stdin.write(`P5\n${width} ${height}\n255\n`);
    write();
  });
}

describe('the preview and photos', { timeout: 600000 }, () => {
  useStudioPage({ server: 'static', setUp: async () => {
    page.on('dialog', (dialog) => dialog.accept());
    await openFixture('lake.jpg');
    await page.waitForFunction(() => studio.width === 320 && !document.getElementById('stage').hidden);
    await page.evaluate(() => studio.paintPolygon(1, [[0, 120], [320, 120], [320, 240], [0, 240]]));
  } }, (opened) => ({ page, scratch } = opened));

  test('the preview shows by default what the saver shows on a 1920 x 1080 screen, its status true', async () => {
    const settings = await page.evaluate(() => ({
      size: document.getElementById('preview-size').value,
      stretch: document.getElementById('preview-stretch').checked,
      proportional: document.getElementById('preview-proportional').checked,
    }));
    assert.deepEqual(settings, { size: '1920x1080', stretch: true, proportional: false });
    await page.waitForFunction(() => {
      const canvas = document.getElementById('preview-canvas');
      return canvas.width === 1920 && canvas.height === 1080 &&
        /^1920 x 1080, stretched, [\d.]+ ms a frame$/.test(document.getElementById('preview-status').textContent);
    }, { timeout: 10000 });
    await screenshot('preview-default');

    // The status follows a new size at once.
    await page.evaluate(() => studio.preview.setSize('3840x2160'));
    await page.waitForFunction(() => document.getElementById('preview-status').textContent.startsWith('3840 x 2160, stretched'),
      { timeout: 2000 });
    await page.evaluate(() => studio.preview.setSize('1920x1080'));
  });

  test('the preview\'s frames, drawn from the rows that changed, are the engine\'s frames', async () => {
    await page.click('#preview-pause');
    // A new size starts a new renderer: the paused preview shows its frame 1.
    await page.evaluate(() => studio.preview.setSize('1920x1080'));
    const options = { width: 1920, height: 1080, stretch: true, seed: 1 };
    assert.equal(await canvasDigest(), await frameDigest({ ...options, frames: 1 }));
    for (const frames of [2, 3, 4]) {
      await page.click('#preview-step');
      assert.equal(await canvasDigest(), await frameDigest({ ...options, frames }), `frame ${frames}`);
    }
    await page.click('#preview-pause');
  });

  test('full screen shows the frames at the screen\'s size, and Escape comes back', async () => {
    const screen = await page.evaluate(() => [screen.width * devicePixelRatio, screen.height * devicePixelRatio]);
    await page.click('#preview-full');
    await page.waitForFunction((w, h) => {
      const canvas = document.getElementById('preview-canvas');
      return canvas.width === w && canvas.height === h;
    }, { timeout: 5000 }, ...screen);
    const box = await page.evaluate(() => {
      const rect = document.getElementById('preview-canvas').getBoundingClientRect();
      return [rect.width, rect.height, innerWidth, innerHeight];
    });
    assert.deepEqual(box.slice(0, 2), box.slice(2), 'the canvas fills the window');
    await screenshot('preview-full-screen');
    await page.keyboard.press('Escape');
    await page.waitForFunction(() => {
      const canvas = document.getElementById('preview-canvas');
      return canvas.width === 1920 && !document.getElementById('preview-frame').classList.contains('full-screen');
    }, { timeout: 5000 });
  });

  test('held, the before and after button shows the still photo; let go, the water moves again', async () => {
    const button = await page.$('#preview-still');
    const { x, y, width, height } = await button.boundingBox();
    await page.mouse.move(x + width / 2, y + height / 2);
    await page.mouse.down();
    const held = await canvasDigest();
    await new Promise((resolve) => setTimeout(resolve, 300));
    assert.equal(await canvasDigest(), held, 'the still photo stands still');
    await screenshot('preview-still-held');
    // The still is the stretched photo itself: the same as the preview of
    // a scene whose waves have no height.
    await page.mouse.up();
    await new Promise((resolve) => setTimeout(resolve, 300));
    assert.notEqual(await canvasDigest(), held, 'the water moves again');
    const waves = await page.evaluate(() => studio.waves());
    await page.evaluate(() => {
      for (let region = 1; region <= 4; region++) studio.setWave(region, { Amplitude: 0 });
    });
    assert.equal(await frameDigest({ width: 1920, height: 1080, stretch: true, seed: 1, frames: 3 }), held);
    await page.evaluate((records) => records.forEach((record, i) => studio.setWave(i + 1, record)), waves);
  });

  test('a phone photo with an EXIF orientation opens upright', async () => {
    await openFixture('lake.jpg');
    await page.waitForFunction(() => studio.width === 320 && studio.mask().every((code) => code === 0));
    const upright = turnedClockwise(await picture());
    const file = join(scratch.dir, 'phone.jpg');
    writeFileSync(file, withOrientation(readFileSync(join(paths.fixtures, 'lake.jpg')), 6));
    await (await page.$('#open-input')).uploadFile(file);
    await page.waitForFunction(() => studio.width === 240 && studio.height === 320);
    const opened = await picture();
    assert.ok(meanDifference(opened, upright) < 3, `stored upright: ${meanDifference(opened, upright)}`);
    await screenshot('phone-photo-upright');
  });

  test('rotate left and right turn the picture and its mask, one undo step each', async () => {
    await openFixture('lake.jpg');
    await page.waitForFunction(() => studio.width === 320 && studio.mask().every((code) => code === 0));
    // Waves of no height, so that a frame shows the picture itself.
    await page.evaluate(() => {
      studio.paintPolygon(2, [[0, 150], [200, 150], [200, 240], [0, 240]]);
      studio.setWave(2, { Amplitude: 0 });
    });
    const state = () => page.evaluate(() => ({
      width: studio.width, height: studio.height, mask: Array.from(studio.mask()),
      waves: studio.waves(),
    }));
    const before = await state();
    const original = await picture();
    await page.click('#rotate-right');
    await page.waitForFunction(() => studio.width === 240);
    const turned = await state();
    const expectedMask = turnedClockwise({ width: 320, height: 240, pixels: before.mask.flatMap((c) => [c, c, c, c]) })
      .pixels.filter((_, i) => i % 4 === 0);
    assert.deepEqual(turned.mask, expectedMask, 'the mask turns with the picture');
    assert.deepEqual(turned.waves, before.waves, 'the records stay');
    assert.ok(meanDifference(await picture(), turnedClockwise(original)) < 3);

    await page.click('#undo-button');
    await page.waitForFunction(() => studio.width === 320);
    assert.deepEqual(await state(), before, 'one undo step brings the picture and mask back');
    assert.deepEqual(await picture(), original, 'the very picture comes back');
    await page.click('#redo-button');
    await page.waitForFunction(() => studio.width === 240);
    assert.deepEqual((await state()).mask, expectedMask);
    await page.click('#rotate-left');
    await page.waitForFunction(() => studio.width === 320);
    assert.deepEqual((await state()).mask, before.mask, 'left after right is where it started');
    // Undo goes back over both turns and then over the painting.
    await page.click('#undo-button');
    await page.waitForFunction(() => studio.width === 240);
    await page.click('#undo-button');
    await page.waitForFunction(() => studio.width === 320);
    await page.click('#undo-button');
    assert.ok((await state()).mask.every((code) => code === 0), 'the painting is undone after the turns');
  });

  test('a JPEG too large for the browser is scaled down by the engine after the offer', async () => {
    const file = await hugeJpeg(join(scratch.dir, 'huge.jpg'), 30000, 30000);
    await (await page.$('#open-input')).uploadFile(file);
    await page.waitForFunction(() => !document.getElementById('message').hidden, { timeout: 60000 });
    const offer = await page.$eval('#message-text', (element) => element.textContent);
    assert.match(offer, /30000 x 30000/);
    const [accept] = await page.$$('#message-actions button');
    await accept.click();
    await page.waitForFunction(() => studio.width === 7500 && studio.height === 7500, { timeout: 300000 });
    assert.ok(await page.$eval('#message', (element) => element.hidden), 'no error follows');
    // Dark above, light below, as the photo is.
    const shades = await page.evaluate(async () => {
      const frame = await studio.renderFrame({ frames: 1, width: 100, height: 100, stretch: true });
      return [frame.pixels[(10 * 100 + 50) * 4], frame.pixels[(90 * 100 + 50) * 4]];
    });
    assert.ok(Math.abs(shades[0] - 50) < 8 && Math.abs(shades[1] - 210) < 8, `shades ${shades}`);
    await openFixture('lake.jpg');
    await page.waitForFunction(() => studio.width === 320);
  });
});
