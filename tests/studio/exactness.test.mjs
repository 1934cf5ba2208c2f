// The page's frames are the saver's frames: frame N that window.studio
// renders equals, pixel for pixel, frame N that the native `qxscene render`
// writes for the same scene, size and seed, plain, placed on a larger or
// smaller screen, stretched and stretched proportionally.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import {
  openInStudio, frameFromStudio, exportFromStudio, qxscene, paths, useStudioPage,
} from './harness.mjs';
import { readPng, comparePixels } from './png.mjs';

const framings = [
  { name: 'plain', options: {}, args: [] },
  { name: 'on a smaller screen', options: { width: 800, height: 600 }, args: ['--size', '800x600'] },
  { name: 'on a larger screen', options: { width: 1100, height: 900 }, args: ['--size', '1100x900'] },
  { name: 'stretched', options: { width: 640, height: 480, stretch: true }, args: ['--size', '640x480', '--stretch'] },
  {
    name: 'stretched proportionally', options: { width: 700, height: 300, stretch: true, proportional: true },
    args: ['--size', '700x300', '--stretch', '--proportional'],
  },
];

// Every region with a wave of its own character, on the demo picture.
async function everyRegion(page, weather) {
  await page.evaluate((weatherRecord) => {
    const { width, height } = window.studio;
    const codes = new Uint8Array(width * height);
    for (let y = Math.floor(height / 2); y < height; ++y) {
      for (let x = 0; x < width; ++x) codes[y * width + x] = 1 + Math.floor((4 * x) / width);
    }
    window.studio.setMask(codes);
    window.studio.setWave(1, { Amplitude: 5, WaveCount: 9, PhaseStep: 15, Direction: 1, Vertical: 1, Perspective: 1 });
    window.studio.setWave(2, { Amplitude: 3, Jitter: 4, Horizontal: 1 });
    window.studio.setWave(3, { Direction: 0, Perspective: 0, Period: 180, WaveCount: 5 });
    window.studio.setWave(4, { Amplitude: 8, PhaseStep: -20, Horizontal: 1, Vertical: 0 });
    window.studio.setWeather(weatherRecord);
  }, weather);
}

const scenes = [
  { name: 'demo', file: 'demo.qxp' },
  { name: 'demo with snow', file: 'demo-snow.qxp' },
  { name: 'demo with rain', file: 'demo-rain.qxp' },
  {
    name: 'every region, snow', file: 'demo.qxp',
    edit: (page) => everyRegion(page, { Kind: 1, Count: 400, SpeedIndex: 14, Angle: 0, DropLength: 0 }),
  },
  {
    name: 'every region, rain', file: 'demo.qxp',
    edit: (page) => everyRegion(page, { Kind: 2, Count: 300, SpeedIndex: 8, Angle: 70, DropLength: 15 }),
  },
];

let page;
let scratch;

useStudioPage({ setUp: () => assert.ok(paths.scenes, 'QX_SCENES names the folder of the demo scenes') },
  (opened) => ({ page, scratch } = opened));

for (const [index, scene] of scenes.entries()) {
  test(`frames of "${scene.name}" equal qxscene render's`, async (t) => {
    const source = join(paths.scenes, scene.file);
    await openInStudio(page, readFileSync(source), scene.file);
    let rendered = source;
    if (scene.edit) {
      await scene.edit(page);
      rendered = join(scratch.dir, `scene-${index}.qxp`);
      writeFileSync(rendered, await exportFromStudio(page, 'project'));
    }
    for (const [row, framing] of framings.entries()) {
      const frames = 3 + 4 * row;
      const seed = 1000 + 17 * index + row;
      await t.test(`${framing.name}, frame ${frames}, seed ${seed}`, async () => {
        const png = join(scratch.dir, `frame-${index}-${row}.png`);
        await qxscene('render', rendered, '--frames', String(frames), '--seed', String(seed), ...framing.args, '--out', png);
        const expected = readPng(readFileSync(png));
        const actual = await frameFromStudio(page, { frames, seed, ...framing.options });
        assert.equal(actual.width, expected.width);
        assert.equal(actual.height, expected.height);
        const difference = comparePixels(expected.rgba, expected.width, expected.height, actual.pixels);
        assert.equal(difference.differing, 0, `first differing pixel: ${JSON.stringify(difference.first)}`);
      });
    }
  });
}

test('the page reported no errors', () => {
  assert.deepEqual(page.problems.filter((problem) => !problem.includes('favicon')), []);
});
