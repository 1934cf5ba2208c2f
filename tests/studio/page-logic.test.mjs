// The page's painting, history and file logic, run under Node without a
// browser: these modules are plain functions over typed arrays.

import { test } from 'node:test';
import assert from 'node:assert/strict';

const page = new URL('../../platform/web/studio/js/', import.meta.url);
const { MaskHistory } = await import(new URL('mask-history.js', page));
const { fillPolygon } = await import(new URL('paint/polygon.js', page));
const { fillSimilar } = await import(new URL('paint/fill.js', page));
const { stampDisc, strokeLine } = await import(new URL('paint/brush.js', page));
const { fileKind, jpegSize } = await import(new URL('file-kind.js', page));
const { fittedSize, limitProblem } = await import(new URL('photo.js', page));
const { fitDescription } = await import(new URL('description-fit.js', page));

// Rows of a mask as strings of codes, for readable expectations.
function rows(mask, width) {
  const out = [];
  for (let y = 0; y < mask.length / width; y++) out.push(Array.from(mask.subarray(y * width, (y + 1) * width)).join(''));
  return out;
}

test('a polygon with corners on pixel edges covers exactly the pixels inside it', () => {
  const mask = new Uint8Array(6 * 4);
  fillPolygon(mask, 6, 4, [[1, 1], [4, 1], [4, 3], [1, 3]], 2);
  assert.deepEqual(rows(mask, 6), ['000000', '022200', '022200', '000000']);
});

test('a polygon reaching past the picture is clipped to it', () => {
  const mask = new Uint8Array(4 * 3);
  fillPolygon(mask, 4, 3, [[-5, -5], [10, -5], [10, 10], [-5, 10]], 4);
  assert.ok(mask.every((code) => code === 4));
});

test('a triangle fills by pixel centres', () => {
  const mask = new Uint8Array(4 * 4);
  fillPolygon(mask, 4, 4, [[0, 0], [4, 4], [0, 4]], 1);
  assert.deepEqual(rows(mask, 4), ['0000', '1000', '1100', '1110']);
});

test('fill takes the connected pixels within the tolerance and stops at other colours', () => {
  // A 5 x 3 picture: a dark left part (two shades), a white wall, a dark right part.
  const width = 5, height = 3;
  const shades = ['00W00', '10W01', '00W00'];
  const picture = new Uint8ClampedArray(width * height * 4);
  shades.join('').split('').forEach((c, i) => {
    const v = c === 'W' ? 255 : c === '1' ? 12 : 0;
    picture.set([v, v, v, 255], i * 4);
  });
  const cases = [
    { tolerance: 0, expected: ['33000', '03000', '33000'] },
    { tolerance: 12, expected: ['33000', '33000', '33000'] },
    { tolerance: 255, expected: ['33333', '33333', '33333'] },
  ];
  for (const { tolerance, expected } of cases) {
    const mask = new Uint8Array(width * height);
    fillSimilar(mask, picture, width, height, 0, 0, tolerance, 3);
    assert.deepEqual(rows(mask, width), expected, `tolerance ${tolerance}`);
  }
});

test('fill outside the picture changes nothing', () => {
  const mask = new Uint8Array(4);
  assert.equal(fillSimilar(mask, new Uint8ClampedArray(16), 2, 2, 5, -1, 10, 1), 0);
  assert.ok(mask.every((code) => code === 0));
});

test('the brush stamps a round disc and the eraser clears it', () => {
  const mask = new Uint8Array(7 * 7);
  stampDisc(mask, 7, 7, 3.5, 3.5, 2, 1);
  assert.deepEqual(rows(mask, 7), ['0000000', '0001000', '0011100', '0111110', '0011100', '0001000', '0000000']);
  stampDisc(mask, 7, 7, 3.5, 3.5, 3, 0);
  assert.ok(mask.every((code) => code === 0));
});

test('a fast stroke leaves no gaps between its ends', () => {
  const mask = new Uint8Array(40 * 5);
  strokeLine(mask, 40, 5, 2, 2.5, 37, 2.5, 1.5, 2);
  assert.equal(rows(mask, 40)[2].slice(2, 38), '2'.repeat(36));
});

test('undo and redo restore every step, a hundred deep', () => {
  const width = 8, height = 8;
  const history = new MaskHistory();
  const mask = new Uint8Array(width * height);
  const states = [mask.slice()];
  for (let step = 0; step < 100; step++) {
    const before = mask.slice();
    mask[(step * 7) % mask.length] = (step % 4) + 1;
    mask[(step * 3) % mask.length] = 0;
    if (history.record(before, mask, width)) states.push(mask.slice());
  }
  const steps = states.length - 1;
  assert.ok(steps >= 50, `${steps} steps recorded`);
  for (let i = steps - 1; i >= 0; i--) {
    assert.ok(history.undo(mask, width));
    assert.deepEqual(mask, states[i]);
  }
  assert.equal(history.undo(mask, width), null);
  for (let i = 1; i <= steps; i++) {
    assert.ok(history.redo(mask, width));
    assert.deepEqual(mask, states[i]);
  }
});

test('a step that changes nothing is not recorded, and a new step drops the redo steps', () => {
  const history = new MaskHistory();
  const mask = new Uint8Array(4);
  assert.equal(history.record(mask, mask.slice(), 2), false);
  const painted = Uint8Array.of(1, 1, 0, 0);
  history.record(mask, painted, 2);
  history.undo(painted, 2);
  assert.ok(history.canRedo);
  history.record(painted.slice(), Uint8Array.of(0, 0, 2, 0), 2);
  assert.equal(history.canRedo, false);
});

test('large painted areas cost the history little, and past its budget the oldest steps go', () => {
  const width = 2000, height = 2000;
  const history = new MaskHistory();
  const mask = new Uint8Array(width * height);
  for (let step = 0; step < 60; step++) {
    const before = mask.slice();
    mask.fill((step % 4) + 1);
    history.record(before, mask, width);
  }
  assert.ok(history.byteSize < 64 * 1024, `${history.byteSize} bytes for 60 whole-picture fills`);

  const small = new MaskHistory(100, 1000);
  const noisy = new Uint8Array(400);
  for (let step = 0; step < 10; step++) {
    const before = noisy.slice();
    noisy.forEach((_, i) => { noisy[i] = (i * 7 + step) % 5; });
    small.record(before, noisy, 20);
  }
  assert.ok(small.undoSteps.length >= 1 && small.undoSteps.length < 10, `${small.undoSteps.length} steps kept`);
  assert.ok(small.undo(noisy, 20), 'the newest step can always be undone');
});

test('the oldest steps go when the history is full', () => {
  const history = new MaskHistory(3);
  const mask = new Uint8Array(5);
  for (let i = 0; i < 5; i++) {
    const before = mask.slice();
    mask[i] = 1;
    history.record(before, mask, 5);
  }
  let undone = 0;
  while (history.undo(mask, 5)) undone++;
  assert.equal(undone, 3);
  assert.deepEqual(Array.from(mask), [1, 1, 0, 0, 0]);
});

test('files are told apart by their first bytes', () => {
  const cases = [
    [[0xff, 0xd8, 0xff, 0xe0], 'jpeg'],
    [[0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a], 'image'],
    [[0x47, 0x49, 0x46, 0x38, 0x39, 0x61], 'image'],
    [[0x51, 0x58, 0x30, 0x36], 'scene'],  // a project file
    [[0x4d, 0x5a, 0x90, 0x00], 'scene'],  // a Windows program
    [[0x7f, 0x45, 0x4c, 0x46], 'scene'],  // a Linux program
    [[], 'scene'],
  ];
  for (const [bytes, kind] of cases) assert.equal(fileKind(Uint8Array.from(bytes)), kind, JSON.stringify(bytes));
});

test('a JPEG frame header gives the size; a header cut short gives none', () => {
  const jpeg = Uint8Array.from([0xff, 0xd8, 0xff, 0xe0, 0x00, 0x04, 0x00, 0x00,
    0xff, 0xc0, 0x00, 0x11, 0x08, 0x02, 0x1c, 0x40, 0x10, 0x03, 0, 0, 0, 0, 0, 0]);
  assert.deepEqual(jpegSize(jpeg), { width: 0x4010, height: 0x021c });
  assert.equal(jpegSize(jpeg.subarray(0, 10)), null);
});

test('sizes over the limits are named with the limit and fitted within it', () => {
  const limits = { maxSide: 16384, maxPixels: 64 * 1024 * 1024 };
  assert.equal(limitProblem(16384, 4096, limits), null);
  assert.match(limitProblem(16385, 10, limits), /16385 x 10 pixels.*at most 16384 pixels on a side/);
  assert.match(limitProblem(10000, 9000, limits), /at most 67\.1 million pixels/);
  for (const [w, h] of [[16385, 10], [10000, 9000], [40000, 30000]]) {
    const fitted = fittedSize(w, h, limits);
    assert.equal(limitProblem(fitted.width, fitted.height, limits), null, `${w} x ${h}`);
    assert.ok(Math.abs(fitted.width / fitted.height - w / h) < 0.01 * (w / h) + 1 / fitted.height, `${w} x ${h} keeps its shape`);
  }
});

test('description lines past 251 pixels or below the 54-pixel box are marked', () => {
  const measure = (text) => text.length * 6; // six pixels a character
  const lines = fitDescription(`short\n${'x'.repeat(42)}\n${'x'.repeat(41)}\nfour\nfive`, measure);
  assert.deepEqual(lines.map((line) => [line.tooWide, line.belowBox]),
    [[false, false], [true, false], [false, false], [false, false], [false, true]]);
  assert.equal(fitDescription('a\r\nb\rc', measure).length, 3);
});

test('the page preloads every one of its modules, so they load at once rather than level by level', async () => {
  const { readFileSync, readdirSync } = await import('node:fs');
  const root = new URL('../../platform/web/studio/', import.meta.url);
  const html = readFileSync(new URL('index.html', root), 'utf8');
  const preloaded = new Set([...html.matchAll(/<link rel="modulepreload" href="([^"]+)">/g)].map((m) => m[1]));
  const modules = readdirSync(new URL('js/', root), { recursive: true })
    .filter((name) => name.endsWith('.js')).map((name) => `js/${name}`);
  const missing = modules.filter((name) => !preloaded.has(name));
  assert.deepEqual(missing, [], 'add these to the modulepreload links of index.html');
});
