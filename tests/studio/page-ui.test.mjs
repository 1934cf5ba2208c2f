// The studio page as a user drives it, in headless Chromium: opening a photo
// through the file button, painting with the mouse, changing a wave, the
// frames that follow, the exports as downloads, bad files refused with the
// page's message while the painting stays, work kept over a reload, and the
// depth of undo and redo.

import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { existsSync, readFileSync, truncateSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import {
  bytesFromPage, launchBrowser, openPage, paths, scratchDir, selectAllIn, startStaticServer, startStudioServer,
  waitForDownload,
} from './harness.mjs';

const fixture = (name) => join(paths.fixtures, name);
const useStudioServer = existsSync(paths.qxscene);

let server, browser, page, scratch;

async function openThroughButton(name) {
  const input = await page.$('#open-input');
  await input.uploadFile(fixture(name));
}

async function upload(selector, path) {
  const input = await page.$(selector);
  await input.uploadFile(path);
}

// Picture coordinates to page coordinates, through the painting canvas as shown.
async function pagePoint(x, y) {
  return page.evaluate((px, py) => {
    const rect = document.getElementById('mask-canvas').getBoundingClientRect();
    return [rect.left + (px / studio.width) * rect.width, rect.top + (py / studio.height) * rect.height];
  }, x, y);
}

async function drag(points) {
  const [first, ...rest] = await Promise.all(points.map(([x, y]) => pagePoint(x, y)));
  await page.mouse.move(...first);
  await page.mouse.down();
  for (const point of rest) await page.mouse.move(...point, { steps: 8 });
  await page.mouse.up();
}

const maskDigest = () => page.evaluate(() => {
  const mask = studio.mask();
  let hash = 2166136261;
  for (let i = 0; i < mask.length; i++) hash = Math.imul(hash ^ mask[i], 16777619);
  return `${mask.length}:${hash >>> 0}`;
});

async function setRange(id, value) {
  await page.evaluate((elementId, v) => {
    const input = document.getElementById(elementId);
    input.value = String(v);
    input.dispatchEvent(new Event('input', { bubbles: true }));
  }, id, value);
}

async function freshPageWithLake() {
  page = await openPage(browser, server.url);
  page.on('dialog', (dialog) => dialog.accept());
  await openThroughButton('lake.jpg');
  await page.waitForFunction(() => studio.width === 320 && !document.getElementById('stage').hidden);
}

describe('the studio page', { timeout: 600000 }, () => {
  before(async () => {
    scratch = scratchDir();
    server = useStudioServer ? await startStudioServer() : await startStaticServer();
    browser = await launchBrowser();
    await freshPageWithLake();
    const cdp = await page.createCDPSession();
    await cdp.send('Browser.setDownloadBehavior', { behavior: 'allow', downloadPath: scratch.dir });
  });

  after(async () => {
    await browser?.close();
    await server?.close();
    scratch?.remove();
  });

  test('a photo painted with the mouse moves only where it is painted, and goes away as project and screen saver', async (t) => {
    await page.evaluate(() => studio.setMask(new Uint8Array(studio.width * studio.height)));
    await setRange('brush-size', 60);
    await drag([[10, 150], [310, 150], [310, 200], [10, 200], [10, 235], [310, 235]]);
    const painted = await page.evaluate(() => {
      const mask = studio.mask();
      const count = (from, to) => mask.subarray(from * studio.width, to * studio.width).reduce((n, c) => n + (c === 1), 0);
      return { sky: count(0, 100), water: count(150, 240), total: mask.reduce((n, c) => n + (c !== 0), 0) };
    });
    assert.equal(painted.sky, 0, 'nothing painted above the water');
    assert.ok(painted.water > 0.9 * 320 * 90, `water painted: ${painted.water}`);

    // The speed control of region 1, as a user types into it.
    const speedBox = await page.$('#wave-fields [data-field="PhaseStep"] input[type=number]');
    await selectAllIn(speedBox);
    await speedBox.type('30');
    await page.keyboard.press('Tab');
    assert.equal(await page.evaluate(() => studio.waves()[0].PhaseStep), 30);

    const change = await page.evaluate(async () => {
      const one = await studio.renderFrame({ frames: 1, seed: 3 });
      const two = await studio.renderFrame({ frames: 2, seed: 3 });
      const mask = studio.mask();
      let changed = 0, changedOnLand = 0;
      for (let i = 0; i < mask.length; i++) {
        const p = i * 4;
        if (one.pixels[p] !== two.pixels[p] || one.pixels[p + 1] !== two.pixels[p + 1] || one.pixels[p + 2] !== two.pixels[p + 2]) {
          changed++;
          if (mask[i] === 0) changedOnLand++;
        }
      }
      return { changed, changedOnLand };
    });
    assert.equal(change.changedOnLand, 0, 'land stays still');
    assert.ok(change.changed > 1000, `water moves: ${change.changed} pixels changed`);

    // The preview canvas shows the engine's frames: two moments differ.
    const previewMoves = await page.evaluate(async () => {
      const canvas = document.getElementById('preview-canvas');
      const grab = () => canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height).data;
      const first = grab();
      await new Promise((resolve) => setTimeout(resolve, 200));
      const second = grab();
      return first.some((value, i) => value !== second[i]);
    });
    assert.ok(previewMoves, 'the preview animates');

    assert.equal(await page.evaluate(() => studio.dirty), true);
    await page.click('[data-export="project"]');
    const project = readFileSync(await waitForDownload(scratch.dir, '.qxp'));
    assert.equal(await page.evaluate(() => studio.dirty), false, 'exported: nothing to lose');
    assert.doesNotMatch(await page.$eval('#scene-name', (name) => name.textContent), /not exported/);
    assert.equal(project.subarray(0, 8).toString('latin1'), 'QX060697');
    assert.deepEqual(project, await bytesFromPage(page, () => studio.export('project')));

    // The programs: the engines the server offers (studio.json) with the scene appended.
    const engines = await page.evaluate(() => fetch('studio.json').then((r) => (r.ok ? r.json() : null)).then((info) => info?.engines ?? null).catch(() => null));
    const programs = [{ kind: 'scr', suffix: '.scr', magic: 'MZ', at: 0 }, { kind: 'linux', suffix: '-saver', magic: 'ELF', at: 1 }];
    for (const { kind, suffix, magic, at } of programs) {
      const button = await page.$(`[data-export="${kind}"]`);
      if (engines?.[kind]?.present) {
        await button.click();
        const program = readFileSync(await waitForDownload(scratch.dir, suffix));
        assert.equal(program.subarray(at, at + magic.length).toString('latin1'), magic, kind);
        assert.ok(program.length > engines[kind].size + project.length, `${kind}: the scene is appended to the engine`);
        t.diagnostic(`exported ${kind}: ${program.length} bytes`);
      } else {
        t.diagnostic(`no ${kind} engine: the page says how to build it`);
        // Without the engine the button is off and the page says how to get one.
        assert.ok(await button.evaluate((b) => b.disabled), kind);
        assert.match(await page.$eval('#engine-notes', (note) => note.textContent), /scripts\/(build-win32|studio)|cmake/);
      }
    }
    await page.screenshot({ path: join(scratch.dir, 'studio-painted.png') });
    // A plain static server has no engines.json, which the browser logs.
    const problems = useStudioServer ? page.problems : page.problems.filter((p) => !p.includes('404'));
    assert.deepEqual(problems, []);
  });

  test('bad files are refused with their message and the painting stays', async () => {
    await page.evaluate(() => {
      studio.setMask(new Uint8Array(studio.width * studio.height));
      studio.paintPolygon(2, [[20, 140], [300, 140], [300, 230], [20, 230]]);
    });
    const before = await maskDigest();
    const project = await bytesFromPage(page, () => studio.export('project'));
    writeFileSync(join(scratch.dir, 'cut.qxp'), project.subarray(0, Math.floor(project.length / 2)));
    writeFileSync(join(scratch.dir, 'empty.scr'), paths.scrEngine ? readFileSync(paths.scrEngine)
      : Buffer.concat([Buffer.from('MZ'), Buffer.alloc(4094)]));
    const wide = await bytesFromPage(page, async () => {
      const canvas = new OffscreenCanvas(16400, 8);
      canvas.getContext('2d').fillRect(0, 0, 100, 8);
      return new Uint8Array(await (await canvas.convertToBlob({ type: 'image/jpeg' })).arrayBuffer());
    });
    writeFileSync(join(scratch.dir, 'too-wide.jpg'), wide);
    // Sparse: the page must refuse it by its size, before reading it.
    writeFileSync(join(scratch.dir, 'huge.qxp'), '');
    truncateSync(join(scratch.dir, 'huge.qxp'), 600 * 1024 * 1024);

    const rows = [
      { file: fixture('broken.jpg'), message: /broken\.jpg cannot be opened: \S/ },
      { file: join(scratch.dir, 'cut.qxp'), message: /cut\.qxp cannot be opened: \S/ },
      { file: join(scratch.dir, 'empty.scr'), message: /empty\.scr cannot be opened: \S/ },
      { file: join(scratch.dir, 'too-wide.jpg'), message: /16400 x 8 pixels; the saver takes at most 16384 pixels on a side/ },
      { file: join(scratch.dir, 'huge.qxp'), message: /huge\.qxp is 600 MB; the studio opens files up to 512 MB/ },
      { file: fixture('not-a-sound.wav'), input: '#sound-input', message: /not-a-sound\.wav cannot be used as a sound: \S/ },
      { file: join(scratch.dir, 'huge.qxp'), input: '#sound-input', message: /huge\.qxp is 600 MB; the studio opens files up to 256 MB/ },
    ];
    for (const row of rows) {
      await page.evaluate(() => document.getElementById('message-close').click());
      if (row.input) await page.evaluate(() => document.querySelector('#sound-rows button').click());
      await upload(row.input ?? '#open-input', row.file);
      await page.waitForFunction(() => studio.message !== '');
      const message = await page.evaluate(() => studio.message);
      assert.match(message, row.message, row.file);
      assert.equal(await maskDigest(), before, `${row.file}: the painting stays`);
      assert.equal(await page.evaluate(() => studio.width), 320, row.file);
    }
    assert.equal(await page.evaluate(() => studio.sounds()[0].FileName), '', 'no sound was taken');
    await page.screenshot({ path: join(scratch.dir, 'studio-refused.png') });

    // The too-wide photo's message offers to scale it down; that opens it within the limits.
    await upload('#open-input', join(scratch.dir, 'too-wide.jpg'));
    const offer = await page.waitForSelector('#message-actions button');
    assert.match(await offer.evaluate((b) => b.textContent), /Scale down/);
    await offer.click();
    // The engine's decoder scales by eighths: 7/8 is the largest that fits.
    await page.waitForFunction(() => studio.width === 14350);
    assert.equal(await page.evaluate(() => studio.height), 7);

    // A real WAV is taken.
    await openThroughButton('lake.jpg');
    await page.waitForFunction(() => studio.width === 320);
    await page.evaluate(() => document.querySelector('#sound-rows button').click());
    await upload('#sound-input', fixture('chime.wav'));
    await page.waitForFunction(() => studio.sounds()[0].FileName === 'chime.wav');
    assert.equal(await page.evaluate(() => studio.sounds()[0].PlayMode), 'Loop');
  });

  test('the file the studio is started on opens at once, with the same messages and offers', { skip: !useStudioServer }, async () => {
    const cases = [
      { file: fixture('lake.jpg'), opened: 320 },
      { file: join(scratch.dir, 'too-wide.jpg'), message: /16400 x 8 pixels; the saver takes at most 16384/, offer: /Scale down/ },
      { file: fixture('broken.jpg'), message: /broken\.jpg cannot be opened: \S/ },
    ];
    for (const { file, opened, message, offer } of cases) {
      const started = await startStudioServer({ file });
      const other = await openPage(browser, started.url);
      try {
        if (opened) {
          await other.waitForFunction((w) => studio.width === w, {}, opened);
        } else {
          await other.waitForFunction(() => studio.message !== '');
          assert.match(await other.evaluate(() => studio.message), message, file);
          assert.equal(await other.evaluate(() => studio.width), 0, `${file}: nothing opened`);
          if (offer) assert.match(await other.$eval('#message-actions button', (b) => b.textContent), offer);
        }
      } finally {
        await other.close();
        await started.close();
      }
    }
  });

  test('the work is offered back after a reload', async () => {
    if (!(await page.evaluate(() => studio.sounds()[0].FileName))) {
      await page.evaluate(() => document.querySelector('#sound-rows button').click());
      await upload('#sound-input', fixture('chime.wav'));
      await page.waitForFunction(() => studio.sounds()[0].FileName === 'chime.wav');
    }
    await page.evaluate(async () => {
      studio.setMask(new Uint8Array(studio.width * studio.height));
      studio.paintPolygon(3, [[0, 120], [160, 120], [160, 240], [0, 240]]);
      studio.paintPolygon(4, [[160, 120], [320, 120], [320, 240], [160, 240]]);
      studio.setWave(3, { Amplitude: 7, Jitter: 3 });
      studio.setWeather({ Kind: 1, Count: 120, SpeedIndex: 12 });
      studio.title = 'Harbour at dusk';
      await studio.keepNow();
    });
    const before = await page.evaluate(() => ({ waves: studio.waves(), weather: studio.weather(), title: studio.title }));
    const mask = await maskDigest();
    const dialogs = [];
    const noteDialog = (dialog) => dialogs.push(dialog.type());
    page.on('dialog', noteDialog);
    await page.reload({ waitUntil: 'load' });
    page.off('dialog', noteDialog);
    assert.deepEqual(dialogs, ['beforeunload'], 'leaving with changes not exported asks first');
    await page.waitForFunction(() => window.studio);
    const restore = await page.waitForSelector('#message-actions button');
    assert.equal(await restore.evaluate((b) => b.textContent), 'Bring it back');
    await restore.click();
    await page.waitForFunction(() => studio.width === 320);
    assert.equal(await maskDigest(), mask);
    assert.deepEqual(await page.evaluate(() => ({ waves: studio.waves(), weather: studio.weather(), title: studio.title })), before);
    assert.equal(await page.evaluate(() => studio.sounds()[0].FileName), 'chime.wav');
  });

  test('a wave value the engine cannot render is refused at its control with the reason', async () => {
    const before = await page.evaluate(() => studio.waves()[0]);
    const rows = [{ field: 'Period', typed: '0' }, { field: 'Amplitude', typed: '2.5' }, { field: 'WaveCount', typed: '' }];
    for (const { field, typed } of rows) {
      const box = await page.$(`#wave-fields [data-field="${field}"] input[type=number]`);
      await selectAllIn(box);
      await page.keyboard.press('Backspace');
      if (typed) await box.type(typed);
      await page.keyboard.press('Tab');
      const shown = await page.$eval(`#wave-fields [data-field="${field}"]`, (control) => ({
        refused: control.classList.contains('refused'),
        reason: control.querySelector('.refusal').textContent,
        value: control.querySelector('input[type=number]').value,
      }));
      assert.ok(shown.refused, `${field} ${typed}`);
      assert.ok(shown.reason.length > 3, `${field} ${typed}: a reason is shown`);
      assert.equal(shown.value, String(before[field]), `${field}: the control shows the record's value again`);
    }
    assert.deepEqual(await page.evaluate(() => studio.waves()[0]), before);
  });

  test('a short video of the preview is recorded', async () => {
    const video = await bytesFromPage(page, () => studio.export('video', { seconds: 1, width: 243, height: 180 }));
    assert.deepEqual([...video.subarray(0, 4)], [0x1a, 0x45, 0xdf, 0xa3], 'a WebM (EBML) file');
    assert.ok(video.length > 1000, `${video.length} bytes`);
  });

  test('from a plain static file server the page works and says the programs need the studio server', async () => {
    const plain = await startStaticServer();
    const other = await openPage(browser, plain.url);
    try {
      await (await other.$('#open-input')).uploadFile(fixture('lake.jpg'));
      await other.waitForFunction(() => studio.width === 320);
      assert.match(await other.$eval('#engine-notes', (note) => note.textContent), /plain file server.*scripts\/studio/);
      assert.ok(await other.$eval('[data-export="scr"]', (button) => button.disabled));
      assert.ok(await other.$eval('[data-export="project"]', (button) => !button.disabled));
      await assert.rejects(other.evaluate(() => studio.export('linux')), /plain file server/);
    } finally {
      await other.close();
      await plain.close();
    }
  });

  test('the polygon, fill and eraser tools paint through the mouse where the pointer is, also zoomed in', async () => {
    await page.evaluate(() => studio.setMask(new Uint8Array(studio.width * studio.height)));
    const codeAt = (x, y) => page.evaluate((px, py) => studio.mask()[py * studio.width + px], x, y);
    const click = async (x, y) => page.mouse.click(...(await pagePoint(x, y)));

    await page.click('[data-region="1"]');   // Water 2
    await page.click('[data-tool="polygon"]');
    for (const [x, y] of [[20, 20], [120, 20], [120, 80]]) await click(x, y);
    await click(20, 20);                       // the first corner again closes it
    assert.equal(await codeAt(100, 30), 2, 'inside the polygon');
    assert.equal(await codeAt(30, 70), 0, 'outside the polygon');

    // Fill from a pixel of the striped water, with the tolerance at its top: the whole water.
    await page.keyboard.press('3');           // Water 3, by its key
    await page.keyboard.press('f');           // and the fill tool by its key
    await setRange('tolerance', 255);
    await click(200, 200);
    assert.equal(await codeAt(5, 235), 3);
    await setRange('tolerance', 0);
    await page.click('[data-region="3"]');   // Water 4
    await click(160, 10);                     // the sky's pixel, none around it the same colour
    assert.equal(await codeAt(160, 10), 4);
    assert.equal(await codeAt(160, 200), 3, 'a fill of zero tolerance stays on its colour');

    // Zoomed in about twice, the eraser still lands under the pointer.
    await page.click('#zoom-in'); await page.click('#zoom-in'); await page.click('#zoom-in');
    await page.click('[data-tool="eraser"]');
    await setRange('brush-size', 6);
    await drag([[150, 110], [170, 110]]);
    assert.equal(await codeAt(160, 110), 0, 'erased under the stroke');
    assert.equal(await codeAt(160, 120), 3, 'untouched beside it');
    await page.click('#zoom-fit');
    await page.click('[data-tool="brush"]');
  });

  test('pictures other than JPEG are converted at the chosen quality', async () => {
    const sizes = [];
    for (const quality of [40, 95]) {
      await openThroughButton('lake.jpg');
      await page.waitForFunction(() => document.getElementById('scene-name').textContent.startsWith('lake.jpg'));
      await page.evaluate((q) => { document.getElementById('jpeg-quality').value = String(q); }, quality);
      await openThroughButton('lake.png');
      await page.waitForFunction((q) => studio.width === 320 && document.getElementById('scene-name').textContent.startsWith('lake.png'), {}, quality);
      const picture = await bytesFromPage(page, () => studio.export('picture'));
      assert.deepEqual([...picture.subarray(0, 3)], [0xff, 0xd8, 0xff], `quality ${quality}: a JPEG`);
      sizes.push(picture.length);
    }
    assert.ok(sizes[0] < sizes[1], `quality 40 gives fewer bytes than 95: ${sizes}`);
    // A JPEG is kept byte for byte.
    await openThroughButton('lake.jpg');
    await page.waitForFunction(() => document.getElementById('scene-name').textContent.startsWith('lake.jpg'));
    assert.deepEqual(await bytesFromPage(page, () => studio.export('picture')), readFileSync(fixture('lake.jpg')));
  });

  test('an exported project and program open again with their mask and records', async () => {
    await page.evaluate(() => {
      studio.setMask(new Uint8Array(studio.width * studio.height));
      studio.paintPolygon(1, [[0, 120], [320, 120], [320, 240], [0, 240]]);
      studio.paintPolygon(2, [[10, 10], [60, 10], [60, 60]]);
      studio.setWave(2, { Amplitude: 3, Horizontal: 1 });
      studio.setWeather({ Kind: 2, Count: 200, SpeedIndex: 14, Angle: 70, DropLength: 12 });
      studio.title = 'Round trip';
    });
    const expected = await page.evaluate(() => ({ waves: studio.waves(), weather: studio.weather(), title: studio.title }));
    const mask = await maskDigest();
    // The description for qxscene build arrives as its files.
    await page.click('[data-export="json"]');
    const description = JSON.parse(readFileSync(await waitForDownload(scratch.dir, 'Round-trip.json'), 'utf8'));
    assert.equal(description.Title, 'Round trip');
    assert.equal(description.Mask, 'mask.png');
    assert.deepEqual([...readFileSync(await waitForDownload(scratch.dir, 'mask.png')).subarray(1, 4)], [0x50, 0x4e, 0x47]);
    assert.deepEqual([...readFileSync(await waitForDownload(scratch.dir, 'picture.jpg')).subarray(0, 2)], [0xff, 0xd8]);

    const engines = await page.evaluate(() => fetch('studio.json').then((r) => (r.ok ? r.json() : null)).then((info) => info?.engines ?? {}).catch(() => ({})));
    const kinds = ['project', ...['linux', 'scr'].filter((kind) => engines[kind]?.present)];
    for (const kind of kinds) {
      const bytes = await bytesFromPage(page, (k) => studio.export(k), kind);
      const file = join(scratch.dir, `again-${kind}`);
      writeFileSync(file, bytes);
      await upload('#open-input', file);
      await page.waitForFunction((name) => document.getElementById('scene-name').textContent.startsWith(name), {}, `again-${kind}`);
      assert.equal(await maskDigest(), mask, kind);
      assert.deepEqual(await page.evaluate(() => ({ waves: studio.waves(), weather: studio.weather(), title: studio.title })), expected, kind);
    }
  });

  test('the description box marks what the Windows dialog cuts off', async () => {
    await page.evaluate(() => { document.getElementById('text-panel').open = true; });
    const box = await page.$('#scene-description');
    await selectAllIn(box);
    await page.keyboard.press('Backspace');
    await box.type('A quiet lake\nWith a line that goes on and on and on and on past the right edge\nthree\nfour\nfive is hidden');
    const notes = await page.$$eval('#description-notes li', (items) => items.map((item) => item.textContent));
    assert.equal(notes.length, 2, notes.join(' | '));
    assert.match(notes[0], /^Line 2 is about \d+ pixels wide: the dialog cuts it at 251/);
    assert.match(notes[1], /^Line 5 and after fall below the box/);
    assert.match(await page.evaluate(() => studio.description), /^A quiet lake\nWith a line/);
    await page.screenshot({ path: join(scratch.dir, 'studio-description.png') });

    // A title longer than the engine keeps is refused with its message, and the title stays.
    const title = await page.evaluate(() => studio.title);
    await page.evaluate(() => {
      const input = document.getElementById('scene-title');
      input.value = 'é'.repeat(200);
      input.dispatchEvent(new Event('input'));
    });
    assert.match(await page.evaluate(() => studio.message), /^The title: \S/);
    assert.equal(await page.evaluate(() => studio.title), title);
    assert.equal(await page.$eval('#scene-title', (input) => input.value), title);
    await page.click('#message-close');
  });

  test('weather and sound controls write their records', async () => {
    await page.evaluate(() => { document.getElementById('weather-panel').open = true; document.getElementById('sounds-panel').open = true; });
    await page.select('#weather-fields [data-field="Kind"] select', '1');
    assert.equal(await page.evaluate(() => studio.weather().Kind), 1);
    assert.ok(await page.$eval('#weather-fields [data-field="Angle"]', (field) => field.hidden), 'no slant for snow');
    await page.select('#weather-fields [data-field="Kind"] select', '2');
    const angle = await page.$('#weather-fields [data-field="Angle"] input[type=number]');
    await selectAllIn(angle);
    await angle.type('60');
    await page.keyboard.press('Tab');
    assert.deepEqual(await page.evaluate(() => { const w = studio.weather(); return [w.Kind, w.Angle]; }), [2, 60]);

    if (!(await page.evaluate(() => studio.sounds()[0].FileName))) {
      await page.evaluate(() => document.querySelector('#sound-rows button').click());
      await upload('#sound-input', fixture('chime.wav'));
      await page.waitForFunction(() => studio.sounds()[0].FileName === 'chime.wav');
    }
    await page.select('#sound-rows [data-slot="0"] select', 'RandomInterval');
    await page.waitForFunction(() => studio.sounds()[0].PlayMode === 'RandomInterval');
    const bounds = await page.$$('#sound-rows [data-slot="0"] input[type=number]');
    await selectAllIn(bounds[0]);
    await bounds[0].type('5');
    await selectAllIn(bounds[1]);
    await bounds[1].type('12');
    await page.keyboard.press('Tab');
    await page.waitForFunction(() => studio.sounds()[0].IntervalMax === 12);
    assert.equal(await page.evaluate(() => studio.sounds()[0].IntervalMin), 5);
    // Off keeps the sound in the scene, silent; its intervals are not asked for.
    await page.select('#sound-rows [data-slot="0"] select', '3');
    await page.waitForFunction(() => studio.sounds()[0].PlayMode === 3);
    assert.ok(await page.$$eval('#sound-rows [data-slot="0"] label', (labels) => labels.every((label) => label.hidden)));
    assert.equal(await page.evaluate(() => studio.message), '');
    await page.screenshot({ path: join(scratch.dir, 'studio-weather-sounds.png'), fullPage: true });
  });

  test('the preview takes each size, pauses and steps one frame at a time', async () => {
    await page.evaluate(() => studio.paintPolygon(1, [[0, 120], [320, 120], [320, 240], [0, 240]]));
    const sizes = [
      { size: 'picture', stretch: false, expected: [320, 240] },
      { size: '243x180', stretch: true, expected: [243, 180] },
      { size: '1920x1080', stretch: true, expected: [1920, 1080] },
      { size: '3840x2160', stretch: false, expected: [3840, 2160] },
    ];
    for (const { size, stretch, expected } of sizes) {
      await page.evaluate((value, on) => {
        studio.preview.setSize(value);
        const box = document.getElementById('preview-stretch');
        if (box.checked !== on) box.click();
      }, size, stretch);
      await page.waitForFunction((w, h) => {
        const canvas = document.getElementById('preview-canvas');
        return canvas.width === w && canvas.height === h;
      }, {}, ...expected);
    }
    await page.evaluate(() => { studio.preview.setSize('picture'); });
    await page.click('#preview-pause');
    const grab = () => page.evaluate(() => {
      const canvas = document.getElementById('preview-canvas');
      const data = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height).data;
      return data.reduce((hash, v) => Math.imul(hash ^ v, 16777619), 2166136261) >>> 0;
    });
    const paused = await grab();
    await new Promise((resolve) => setTimeout(resolve, 300));
    assert.equal(await grab(), paused, 'a paused preview stands still');
    await page.click('#preview-step');
    const stepped = await grab();
    assert.notEqual(stepped, paused, 'a step draws the next frame');
    await new Promise((resolve) => setTimeout(resolve, 200));
    assert.equal(await grab(), stepped);
    await page.click('#preview-pause');
    assert.equal(await page.evaluate(() => studio.preview.paused), false);
  });

  test('the running preview follows a change of the records', async () => {
    await page.evaluate(() => {
      studio.preview.setSize('picture');
      if (document.getElementById('preview-stretch').checked) document.getElementById('preview-stretch').click();
      if (studio.preview.paused) studio.preview.play();
      studio.setWeather({ Kind: 0 });
      studio.paintPolygon(1, [[0, 120], [320, 120], [320, 240], [0, 240]]);
      for (let region = 1; region <= 4; region++) studio.setWave(region, { Amplitude: 0 });
    });
    // Waves of no height stand still: every frame from now on is the same,
    // and the preview shows it.
    const still = await page.evaluate(async () => Array.from((await studio.renderFrame({ frames: 5 })).pixels));
    await page.waitForFunction((expected) => {
      const canvas = document.getElementById('preview-canvas');
      const shown = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height).data;
      return shown.length === expected.length && shown.every((v, i) => v === expected[i]);
    }, { timeout: 5000, polling: 50 }, still);
    await page.evaluate(() => studio.setWave(1, { Amplitude: 5 }));
  });

  test('a file dropped on the page opens', async () => {
    const png = readFileSync(fixture('lake.png')).toString('base64');
    await page.evaluate((base64) => {
      const bytes = Uint8Array.from(atob(base64), (c) => c.charCodeAt(0));
      const transfer = new DataTransfer();
      transfer.items.add(new File([bytes], 'dropped.png', { type: 'image/png' }));
      const area = document.getElementById('canvas-area');
      for (const type of ['dragenter', 'dragover', 'drop']) {
        area.dispatchEvent(new DragEvent(type, { dataTransfer: transfer, bubbles: true, cancelable: true }));
      }
    }, png);
    await page.waitForFunction(() => document.getElementById('scene-name').textContent.startsWith('dropped.png'));
    assert.ok(await page.$eval('#drop-overlay', (overlay) => overlay.hidden), 'the drop hint goes away');
  });

  test('a still wave of an unused region is kept over a reload, and painting the region gives it a moving wave', async () => {
    // A project whose region 4 has a wave of Period 0, which the file allows and the saver leaves still.
    await page.evaluate(() => {
      studio.setMask(new Uint8Array(studio.width * studio.height));
      studio.paintPolygon(1, [[0, 120], [320, 120], [320, 240], [0, 240]]);
    });
    const project = await bytesFromPage(page, () => studio.export('project'));
    const wave = await page.evaluate(() => studio.waves()[3]);
    const record = Buffer.alloc(32);
    ['Amplitude', 'WaveCount', 'PhaseStep', 'Direction'].forEach((field, i) => record.writeInt32LE(wave[field], 4 * i));
    record.writeUInt8(wave.Horizontal, 16); record.writeUInt8(wave.Vertical, 17); record.writeUInt8(wave.Perspective, 18);
    record.writeInt32LE(wave.Period, 20); record.writeInt32LE(wave.Jitter, 24);
    const at = project.lastIndexOf(record);
    assert.ok(at > 0, 'the record is in the project file');
    project.writeInt32LE(0, at + 20);
    const file = join(scratch.dir, 'still-region.qxp');
    writeFileSync(file, project);
    await upload('#open-input', file);
    await page.waitForFunction(() => document.getElementById('scene-name').textContent.startsWith('still-region.qxp'));
    assert.equal(await page.evaluate(() => studio.waves()[3].Period), 0);

    await page.evaluate(async () => {
      studio.paintPolygon(2, [[0, 0], [50, 0], [50, 50]]);
      await studio.keepNow();
    });
    await page.reload({ waitUntil: 'load' });
    await page.waitForFunction(() => window.studio);
    await (await page.waitForSelector('#message-actions button')).click();
    await page.waitForFunction(() => studio.width === 320);
    assert.equal(await page.evaluate(() => studio.waves()[3].Period), 0, 'brought back as it was');

    await page.evaluate(() => studio.paintPolygon(4, [[200, 0], [300, 0], [300, 60]]));
    const painted = await page.evaluate(() => studio.waves()[3]);
    assert.notEqual(painted.Period, 0, 'the newly painted region moves');
    const moved = await page.evaluate(async () => {
      const one = await studio.renderFrame({ frames: 1, seed: 1 });
      const two = await studio.renderFrame({ frames: 3, seed: 1 });
      const mask = studio.mask();
      let changed = 0;
      for (let i = 0; i < mask.length; i++) if (mask[i] === 4 && one.pixels[4 * i + 2] !== two.pixels[4 * i + 2]) changed++;
      return changed;
    });
    assert.ok(moved > 0, `region 4 moves: ${moved} pixels`);
  });

  test('undo and redo go back and forth over more than fifty steps', async () => {
    const result = await page.evaluate(() => {
      studio.setMask(new Uint8Array(studio.width * studio.height));
      const digest = () => studio.mask().reduce((hash, code) => Math.imul(hash ^ code, 16777619), 2166136261) >>> 0;
      const states = [digest()];
      for (let i = 0; i < 60; i++) {
        const x = (i * 37) % 300, y = (i * 23) % 220;
        studio.paintPolygon((i % 4) + 1, [[x, y], [x + 20, y], [x + 10, y + 20]]);
        states.push(digest());
      }
      const undone = [];
      for (let i = 59; i >= 0; i--) { studio.undo(); undone.push(digest() === states[i]); }
      const redone = [];
      for (let i = 1; i <= 60; i++) { studio.redo(); redone.push(digest() === states[i]); }
      return { undone, redone };
    });
    assert.ok(result.undone.every(Boolean), 'each undo gives the state before its step');
    assert.ok(result.redone.every(Boolean), 'each redo gives the state after its step');
    // The buttons and keys do the same.
    const digestBefore = await maskDigest();
    await page.click('#undo-button');
    assert.notEqual(await maskDigest(), digestBefore);
    await page.keyboard.down('Control');
    await page.keyboard.press('y');
    await page.keyboard.up('Control');
    assert.equal(await maskDigest(), digestBefore);
  });
});
