// Water found from a tap is the same in the page and in qxscene: on every
// photo of the set, studio.findWater() paints exactly the pixels that
// `qxscene find-water` writes white for the same photo and taps (both run
// the same C++); the tool on the page adds and takes out water as one undo
// step each, and a tap on nothing water-like says so.
import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { launchBrowser, startStaticServer, openPage, openInStudio, qxscene, scratchDir, paths } from './harness.mjs';
import { readPng } from './png.mjs';

const photos = join(paths.repo, 'tests/making/water-photos');
// The first tap of each photo in the table test, and a "not water" tap for the fog.
const cases = [
  { name: 'misty-lake', at: [480, 520] },
  { name: 'dusk-lake', at: [300, 520] },
  { name: 'boats-lake', at: [300, 255] },
  { name: 'deck-lake', at: [300, 200] },
  { name: 'night-sea', at: [300, 820] },
  { name: 'dune-sea', at: [150, 230] },
  { name: 'fog-pier', at: [80, 420], not: [[480, 100]] },
  { name: 'forest-stream', at: [420, 520] },
  { name: 'water-drop', at: [300, 450] },
  { name: 'rough-sea', at: [400, 400] },
  { name: 'mountain-lake', at: [480, 430] },
  { name: 'iceberg-lake', at: [480, 480] },
  { name: 'cliff-mirror', at: [480, 500] },
  { name: 'rocky-bay', at: [400, 250] },
  { name: 'bridge-river', at: [560, 520] },
  { name: 'surf', at: [480, 320] },
  { name: 'lagoon-jetty', at: [380, 480] },
];

let server;
let browser;
let page;
let work;

before(async () => {
  work = scratchDir();
  server = await startStaticServer();
  browser = await launchBrowser();
  page = await openPage(browser, server.url);
});

after(async () => {
  await browser?.close();
  await server?.close();
  work?.remove();
});

// The page's problems but the static server's 404s for what only the
// studio's own server offers.
const problems = () => page.problems.filter((problem) => !problem.includes('404'));

// The mask qxscene writes, as one byte per pixel (1 where white).
async function nativeMask(photo, at, not = []) {
  const out = join(work.dir, 'mask.png');
  await qxscene('find-water', photo, '--at', at.join(','), ...not.flatMap((tap) => ['--not', tap.join(',')]), '--out', out);
  const png = readPng(readFileSync(out));
  const water = new Uint8Array(png.width * png.height);
  for (let i = 0; i < water.length; i++) water[i] = png.rgba[i * 4] === 255 ? 1 : 0;
  return { width: png.width, height: png.height, water };
}

for (const c of cases) {
  test(`the page finds the same water as qxscene on ${c.name}`, async () => {
    const photo = join(photos, `${c.name}.jpg`);
    const native = await nativeMask(photo, c.at, c.not);
    await openInStudio(page, readFileSync(photo), `${c.name}.jpg`);
    const result = await page.evaluate(({ at, not }) => {
      const added = window.studio.findWater(1, at[0], at[1], { not: not ?? [] });
      const mask = window.studio.mask();
      return { added, width: window.studio.width, height: window.studio.height, mask: Array.from(mask) };
    }, c);
    assert.equal(result.width, native.width);
    assert.equal(result.height, native.height);
    let mismatches = 0;
    let painted = 0;
    for (let i = 0; i < native.water.length; i++) {
      const inPage = result.mask[i] === 1 ? 1 : result.mask[i] === 0 ? 0 : -1;
      if (inPage !== native.water[i]) mismatches++;
      painted += inPage === 1 ? 1 : 0;
    }
    assert.equal(mismatches, 0, `${mismatches} pixels differ`);
    assert.equal(result.added, painted);
    assert.ok(painted > 0);
    assert.deepEqual(problems(), []);
  });
}

test('the tool adds water with a tap and takes it out with Shift, one undo step each', async () => {
  await openInStudio(page, readFileSync(join(photos, 'deck-lake.jpg')), 'deck-lake.jpg');
  await page.keyboard.press('w');
  const tap = async (x, y, shift) => {
    const point = await page.evaluate((px, py) => {
      const rect = document.getElementById('mask-canvas').getBoundingClientRect();
      return [rect.left + (px / window.studio.width) * rect.width, rect.top + (py / window.studio.height) * rect.height];
    }, x, y);
    if (shift) await page.keyboard.down('Shift');
    await page.mouse.click(point[0], point[1]);
    if (shift) await page.keyboard.up('Shift');
  };
  const count = () => page.evaluate(() => window.studio.mask().reduce((sum, code) => sum + (code === 1 ? 1 : 0), 0));
  await tap(300, 200, false);
  const found = await count();
  assert.ok(found > 100000, `found ${found}`);
  await tap(300, 200, true);
  assert.equal(await count(), 0);
  await page.evaluate(() => window.studio.undo());
  assert.equal(await count(), found);
  await page.evaluate(() => window.studio.undo());
  assert.equal(await count(), 0);
  assert.deepEqual(problems(), []);
});

test('a tap outside the picture is refused with the engine\'s words', async () => {
  const message = await page.evaluate(() => {
    try {
      window.studio.findWater(1, 5000, 10);
      return 'no error';
    } catch (error) {
      return error.message;
    }
  });
  assert.match(message, /The tap 5000,10 lies outside the photo \(960 x 600\)/);
});

test('a tap on the gravel of a beach is refused with the engine\'s words and paints nothing', async () => {
  await openInStudio(page, readFileSync(join(photos, 'boats-lake.jpg')), 'boats-lake.jpg');
  const result = await page.evaluate(() => {
    try {
      window.studio.findWater(1, 700, 500);
      return { message: 'no error' };
    } catch (error) {
      return { message: error.message, painted: window.studio.mask().some((code) => code !== 0) };
    }
  });
  assert.match(result.message, /What was found at 700,500 is far rougher than the rest of the photo/);
  assert.equal(result.painted, false);
});
