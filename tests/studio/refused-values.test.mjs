// Values refused at the door: every setter of window.studio and every
// scene opened is held to the engine's rules (the ones qxscene build uses),
// a refusal names the field and its range and changes nothing, and a scene
// opened with values outside them still opens, shows the fields and can be
// exported only once they are mended, into JSON that qxscene build turns
// into the same bytes.

import { test } from 'node:test';
import assert from 'node:assert/strict';
import { mkdirSync, readFileSync, truncateSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import {
  bytesToPage, exportFromStudio, openInStudio, openPage, paths, qxscene, selectAllIn, startStudioServer, useStudioPage,
} from './harness.mjs';

let browser, page, scratch;

useStudioPage({ setUp: async () => {
  await openInStudio(page, readFileSync(join(paths.scenes, 'demo.qxp')), 'demo.qxp');
  await bytesToPage(page, '__wav', readFileSync(join(paths.fixtures, 'chime.wav')));
} }, (opened) => ({ browser, page, scratch } = opened));

const state = () => page.evaluate(() => ({
  waves: studio.waves(), weather: studio.weather(), sounds: studio.sounds(), mask: Array.from(studio.mask().slice(0, 64)),
}));

test('a value the engine or qxscene build would refuse is refused with its field and range, changing nothing', async () => {
  const rows = [
    ['studio.setWave(1, { amplitude: 50 })', /setWave: unknown field "amplitude" \(known: Amplitude, /],
    ['studio.setWeather({ kind: 1 })', /setWeather: unknown field "kind"/],
    ['studio.setSound(0, { fileName: "a.wav" }, window.__wav)', /setSound: unknown field "fileName"/],
    ['studio.setWave(1, { Horizontal: 2 })', /^Horizontal: 2 is out of range \(0 to 1\)$/],
    ['studio.setWave(1, { Direction: 3 })', /^Direction: 3 is out of range \(0 to 1\)$/],
    ['studio.setWave(1, { Period: 0 })', /^Period: 0 cannot be rendered/],
    ['studio.setWave(1, { Amplitude: NaN })', /^Amplitude: NaN is not a whole number$/],
    ['studio.setWave(1, { Amplitude: 2 ** 31 })', /^Amplitude: 2147483648 is too large for Amplitude \(at most 2147483647\)$/],
    ['studio.setWave(1, { Jitter: 1.5 })', /^Jitter: 1.5 is not a whole number$/],
    ['studio.setWeather({ Kind: 7 })', /^Kind: 7 is out of range \(0 to 2\)/],
    ['studio.setWeather({ Kind: 2, Count: 2 ** 31 - 1 })', /^Count: 2147483647 is out of range \(0 to 1000\)$/],
    ['studio.setWeather({ Kind: 2, SpeedIndex: -3 })', /^SpeedIndex: -3 is out of range \(0 to 20\)$/],
    ['studio.setWeather({ Kind: 2, Angle: 2 ** 31 - 1 })', /^Angle: 2147483647 is out of range \(0 to 180\)$/],
    ['studio.setWeather({ Kind: 2, DropLength: -5 })', /^DropLength: -5 is out of range \(0 to 100\)$/],
    ['studio.setSound(0, { FileName: "a.wav", PlayMode: "FixedInterval", IntervalMin: -1 }, window.__wav)',
      /^IntervalMin: -1 is out of range \(0 to 2147483647\)/],
    ['studio.renderFrame({ width: -1, height: -1 })', /^width: -1 is not a size \(at least 1 pixel\)$/],
    ['studio.renderFrame({ width: 0, height: 0 })', /^width: 0 is not a size/],
    ['studio.renderFrame({ width: 64, height: NaN })', /^height: NaN is not a whole number$/],
    ['studio.renderFrame({ speed: 0 })', /^speed: 0 is out of range \(10 to 500\)$/],
    ['studio.renderFrame({ speed: 9 })', /^speed: 9 is out of range \(10 to 500\)$/],
    ['studio.renderFrame({ speed: 501 })', /^speed: 501 is out of range \(10 to 500\)$/],
    ['studio.renderFrame({ speed: 1e6 })', /^speed: 1000000 is out of range \(10 to 500\)$/],
    ['studio.renderFrame({ frames: 100000 })', /^frames: 100000 is more than the page renders at once \(at most 1000/],
    ['studio.renderFrame({ frames: NaN })', /frames: NaN/],
    ['studio.renderFrame({ size: 3 })', /^renderFrame: unknown option "size"/],
    ['studio.open(new Uint8Array(8), "empty.bin")', /^This file is not a photo or a scene/],
  ];
  const before = await state();
  for (const [call, expected] of rows) {
    const message = await page.evaluate(async (source) => {
      try {
        await (0, eval)(source);
        return null;
      } catch (error) {
        return error.message;
      }
    }, call);
    assert.match(message ?? '(accepted)', expected, call);
    assert.deepEqual(await state(), before, `${call} changed nothing`);
  }
  assert.deepEqual(page.problems, []);
});

test('a number box takes only what its slider takes and names the field when it refuses', async () => {
  await page.evaluate(() => {
    studio.setWeather({ Kind: 2, Count: 300, SpeedIndex: 10, Angle: 80, DropLength: 10 });
    document.getElementById('weather-panel').open = true;
  });
  const rows = [
    { panel: '#wave-fields', field: 'Amplitude', typed: '41', reason: 'Amplitude: 41 is out of range (0 to 40)' },
    { panel: '#wave-fields', field: 'Period', typed: '0', reason: 'Period: 0 is out of range (1 to 360)' },
    { panel: '#wave-fields', field: 'Jitter', typed: '-1', reason: 'Jitter: -1 is out of range (0 to 40)' },
    { panel: '#weather-fields', field: 'Count', typed: '5000', reason: 'Count: 5000 is out of range (0 to 1000)' },
    { panel: '#weather-fields', field: 'Angle', typed: '181', reason: 'Angle: 181 is out of range (0 to 180)' },
    { panel: '#weather-fields', field: 'DropLength', typed: '51', reason: 'DropLength: 51 is out of range (0 to 50)' },
    { panel: '#weather-fields', field: 'SpeedIndex', typed: '2.5', reason: 'SpeedIndex: "2.5" is not a whole number (0 to 20)' },
  ];
  const before = await state();
  for (const { panel, field, typed, reason } of rows) {
    const box = await page.$(`${panel} [data-field="${field}"] input[type=number]`);
    await selectAllIn(box);
    await page.keyboard.press('Backspace');
    await box.type(typed);
    await page.keyboard.press('Tab');
    const shown = await page.$eval(`${panel} [data-field="${field}"]`, (control) => ({
      refused: control.classList.contains('refused'), reason: control.querySelector('.refusal').textContent,
    }));
    assert.deepEqual(shown, { refused: true, reason }, `${field} typed as ${typed}`);
    assert.deepEqual(await state(), before, `${field} typed as ${typed} changed nothing`);
  }
});

test('a sound keeps only the last component of its name', async () => {
  const name = await page.evaluate(() => {
    studio.setSound(0, { FileName: '../../etc/passwd', PlayMode: 'Loop' }, window.__wav);
    return studio.sounds()[0].FileName;
  });
  assert.equal(name, 'passwd');
});

// The project's bytes with the first run of int32 values `from` replaced by `to`.
function patched(bytes, from, to) {
  const find = Buffer.alloc(from.length * 4);
  from.forEach((value, i) => find.writeInt32LE(value, i * 4));
  const at = bytes.indexOf(find);
  assert.ok(at >= 0, `the record ${from} is in the project`);
  const copy = Buffer.from(bytes);
  to.forEach((value, i) => { if (value !== null) copy.writeInt32LE(value, at + i * 4); });
  return copy;
}

test('a scene opened with values outside the rules opens, shows them and exports only once they are mended', async () => {
  await page.evaluate(() => {
    studio.setWeather({ Kind: 2, Count: 987, SpeedIndex: 13, Angle: 77, DropLength: 43 });
    studio.setWave(1, { Amplitude: 37, WaveCount: 41, PhaseStep: 43, Direction: 1 });
    studio.setSound(0, { FileName: 'chime.wav', PlayMode: 'FixedInterval', IntervalMin: 11, IntervalMax: 22 }, window.__wav);
  });
  let project = await exportFromStudio(page, 'project');
  project = patched(project, [2, 987, 13, 77, 43], [7, 2 ** 31 - 1, -3, null, null]);
  project = patched(project, [37, 41, 43, 1], [null, null, null, 5]);
  project = patched(project, [2, 11, 22], [null, -1, null]);
  writeFileSync(join(scratch.dir, 'chime.wav'), readFileSync(join(paths.fixtures, 'chime.wav')));

  await openInStudio(page, project, 'faulty.qxp');
  const faults = await page.evaluate(() => studio.faults().map((fault) => fault.message));
  assert.deepEqual(faults, [
    'The wave of region 1: Direction: 5 is out of range (0 to 1)',
    'The weather: Kind: 7 is out of range (0 to 2): 0 none, 1 snow, 2 rain',
    'The weather: Count: 2147483647 is out of range (0 to 1000)',
    'The weather: SpeedIndex: -3 is out of range (0 to 20)',
    'Sound slot 1: IntervalMin: -1 is out of range (0 to 2147483647) (seconds, never negative)',
  ]);
  const kind = await page.$eval('#weather-fields [data-field="Kind"]', (control) => ({
    refused: control.classList.contains('refused'), reason: control.querySelector('.refusal').textContent,
  }));
  assert.deepEqual(kind, { refused: true, reason: faults[1] });
  for (const kindOfExport of ['project', 'json', 'linux']) {
    const message = await page.evaluate(async (k) => studio.export(k).then(() => null, (error) => error.message), kindOfExport);
    assert.match(message ?? '(exported)', /^Mend these values first: The wave of region 1: Direction: 5 is out of range/, kindOfExport);
  }

  // Mended field by field: each change is taken although the others are still wrong.
  await page.evaluate(() => {
    studio.setWeather({ Kind: 2 });
    studio.setWeather({ Count: 300, SpeedIndex: 10 });
    studio.setWave(1, { Direction: 0 });
    studio.setSound(0, { IntervalMin: 5 });
  });
  assert.deepEqual(await page.evaluate(() => studio.faults()), []);
  assert.equal(await page.$eval('#weather-fields [data-field="Kind"]', (control) => control.classList.contains('refused')), false);
  const dir = join(scratch.dir, 'mended');
  mkdirSync(dir);
  writeFileSync(join(dir, 'scene.json'), await exportFromStudio(page, 'json'));
  writeFileSync(join(dir, 'mask.png'), await exportFromStudio(page, 'mask'));
  writeFileSync(join(dir, 'picture.jpg'), await exportFromStudio(page, 'picture'));
  writeFileSync(join(dir, 'chime.wav'), readFileSync(join(paths.fixtures, 'chime.wav')));
  const exported = await exportFromStudio(page, 'project');
  await qxscene('build', join(dir, 'scene.json'), '-o', join(dir, 'built.qxp'));
  assert.ok(readFileSync(join(dir, 'built.qxp')).equals(exported), 'qxscene build of the JSON gives the exported bytes');
});

test('a damaged scene is refused in the studio\'s words, never with the engine\'s own file names', async () => {
  await openInStudio(page, readFileSync(join(paths.scenes, 'demo.qxp')), 'demo.qxp');
  const project = await exportFromStudio(page, 'project');
  const mask = Buffer.alloc(8);
  mask.writeInt32LE(1024, 0);
  mask.writeInt32LE(768, 4);
  const at = project.indexOf(mask);
  assert.ok(at >= 0, 'the mask data starts with the picture size');
  const damaged = Buffer.from(project);
  damaged.writeInt32LE(2 ** 30, at + 8);  // a run far beyond the last row
  const message = await page.evaluate(async (bytes) => {
    try {
      await studio.open(new Uint8Array(bytes), 'lake.qxp');
      return null;
    } catch (error) {
      return error.message;
    }
  }, [...damaged]);
  assert.match(message ?? '(opened)', /^lake\.qxp: Scan line index out of range$/);
  assert.doesNotMatch(message, /studio-work|opened\.bin|File: /);
  assert.equal(await page.evaluate(() => studio.width), 1024, 'the scene open before stays');
});

test('a start file beyond the Open button\'s limit is refused with that limit, before it is fetched', async () => {
  const huge = join(scratch.dir, 'huge.qxp');
  writeFileSync(huge, '');
  truncateSync(huge, 600 * 1024 * 1024);  // a sparse file: no disk space
  const studio = await startStudioServer({ file: huge });
  try {
    const other = await openPage(browser, studio.url);
    await other.waitForFunction(() => window.studio.message !== '');
    assert.equal(await other.evaluate(() => window.studio.message),
      'The file the studio was started on cannot be read: huge.qxp is 600 MB; the studio opens files up to 512 MB');
    await other.close();
  } finally {
    await studio.close();
  }
});
