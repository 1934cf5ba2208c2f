// The studio's figures in headless Chromium, each against its goal:
//   RenderFrame at 1920 x 1080 in the page vs the native RenderFrame on the
//   same scene in the same run (goal: at most 2.5 times);
//   the page's preview at 1920 x 1080 (goal: median frame interval 32 +- 2 ms over 10 s);
//   from the address entered to the photo painted, the page's own mark (goal: under 1 s);
//   everything the page loads, bytes over the wire (goal: under 2 MB).
// Run through bench/studio, which builds what it needs and sets the paths.
import { readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { performance } from 'node:perf_hooks';
import {
  launchBrowser, startStudioServer, openPage, bytesToPage, bytesFromPage, run, scratchDir, paths,
} from '../tests/studio/harness.mjs';

const scene = join(paths.scenes, 'demo-rain.qxp');
const kFrames = 1500;
const results = [];

function report(name, value, unit, goal, met) {
  results.push(met);
  console.log(`${met ? 'ok  ' : 'FAIL'} ${name}: ${value} ${unit} (goal: ${goal})`);
}

// Native: qxscene render's frame sequence; the time of kFrames more frames
// is what the frames themselves cost (loading, fitting and the PNG cancel out).
async function nativeFrameMs(file) {
  const once = async (frames) => {
    const start = performance.now();
    await run(paths.qxscene, ['render', file, '--frames', String(frames), '--size', '1920x1080', '--stretch',
      '--seed', '7', '--out', '/dev/null']);
    return performance.now() - start;
  };
  const samples = [];
  for (let i = 0; i < 7; ++i) samples.push(((await once(1 + kFrames)) - (await once(1))) / kFrames);
  return median(samples);
}

function median(values) {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.floor(sorted.length / 2)];
}

async function pageFrameMs(page, file) {
  await bytesToPage(page, '__measured', readFileSync(file));
  return page.evaluate(async (frames) => {
    const { loadEngine } = await import('/js/engine.js');
    const engine = await loadEngine();
    const studioScene = engine.openFile(window.__measured, 'measured.qxp');
    const renderer = studioScene.renderer({ width: 1920, height: 1080, stretch: true, seed: 7 });
    const samples = [];
    renderer.native.advance(5);
    for (let i = 0; i < 7; ++i) {
      const start = performance.now();
      renderer.native.advance(frames);
      samples.push((performance.now() - start) / frames);
    }
    renderer.dispose();
    studioScene.dispose();
    samples.sort((a, b) => a - b);
    return samples[3];
  }, kFrames);
}

// The demo picture all water, in four vertical stripes of a quarter of its
// width with a jitter in one, so that every row holds all four regions:
// the native benchmark's worst case.
async function stripeScene(page) {
  await bytesToPage(page, '__stripes', readFileSync(join(paths.scenes, 'demo.qxp')));
  return bytesFromPage(page, async () => {
    const { loadEngine } = await import('/js/engine.js');
    const engine = await loadEngine();
    const stripes = engine.openFile(window.__stripes, 'demo.qxp');
    const codes = new Uint8Array(stripes.width * stripes.height);
    for (let i = 0; i < codes.length; ++i) codes[i] = 1 + Math.floor((4 * (i % stripes.width)) / stripes.width);
    stripes.setMask(codes);
    stripes.setWave(1, { Jitter: 8 });
    const bytes = stripes.exportProject();
    stripes.dispose();
    return bytes;
  });
}

// The page's own preview at 1920 x 1080, stretched, over a picture that is
// all water: the median interval between the frames it drew in 10 s.
async function previewInterval(page) {
  await page.evaluate(() => window.studio.setMask(new Uint8Array(window.studio.width * window.studio.height).fill(1)));
  await page.evaluate(() => {
    window.studio.preview.setSize('1920x1080');
    const stretch = document.getElementById('preview-stretch');
    if (!stretch.checked) stretch.click();
  });
  await new Promise((resolve) => setTimeout(resolve, 1000));
  await page.evaluate(() => window.studio.preview.resetTiming());
  await new Promise((resolve) => setTimeout(resolve, 10000));
  return page.evaluate(() => window.studio.preview.medianInterval());
}

// From the address entered (the navigation's start) to the page's mark
// that the photo is on its canvas, with the browser's cache off; and
// every byte that came over the wire meanwhile.
async function firstPaint(browser, url) {
  const page = await browser.newPage();
  const cdp = await page.createCDPSession();
  await cdp.send('Network.enable');
  await cdp.send('Network.setCacheDisabled', { cacheDisabled: true });
  let bytes = 0;
  cdp.on('Network.loadingFinished', (event) => { bytes += event.encodedDataLength; });
  await page.goto(url, { waitUntil: 'load' });
  await page.waitForFunction(() => performance.getEntriesByName('studio-photo-painted').length > 0, { timeout: 60000 });
  const elapsed = await page.evaluate(() => performance.getEntriesByName('studio-photo-painted')[0].startTime);
  await page.waitForNetworkIdle({ idleTime: 300 });
  return { page, elapsed, bytes };
}

const scratch = scratchDir('qx-studio-bench-');
const server = await startStudioServer({ file: join(paths.fixtures, 'lake.jpg') });
const browser = await launchBrowser();
try {
  const paint = await firstPaint(browser, server.url);
  report('address to photo painted', paint.elapsed.toFixed(0), 'ms', '< 1000 ms', paint.elapsed < 1000);
  report('everything the page loads', (paint.bytes / 1e6).toFixed(2), 'MB', '< 2 MB', paint.bytes < 2e6);

  const page = await openPage(browser, server.url);
  const stripes = join(scratch.dir, 'stripes.qxp');
  writeFileSync(stripes, await stripeScene(page));
  for (const [name, file] of [['demo-rain', scene], ['all water in four stripes', stripes]]) {
    const native = await nativeFrameMs(file);
    const wasm = await pageFrameMs(page, file);
    console.log(`     RenderFrame 1920x1080 (${name}, stretched): native ${native.toFixed(2)} ms, page ${wasm.toFixed(2)} ms`);
    report(`RenderFrame in the page vs native at 1920x1080, ${name}`, (wasm / native).toFixed(2), 'x', '<= 2.5x',
      wasm / native <= 2.5);
  }
  await page.close();

  const pace = await previewInterval(paint.page);
  report('the page\'s preview at 1920x1080, stretched, all water (median interval over 10 s)', pace.toFixed(1), 'ms',
    '32 +- 2 ms', Math.abs(pace - 32) <= 2);
} finally {
  await browser.close();
  await server.close();
  scratch.remove();
}
process.exit(results.every(Boolean) ? 0 : 1);
