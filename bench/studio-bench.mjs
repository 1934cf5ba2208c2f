// The studio's figures in headless Chromium, each against its goal:
//   RenderFrame at 1920 x 1080 in the page vs the native RenderFrame on the
//   same scene in the same run (goal: at most 2.5 times);
//   the preview's pace at 1920 x 1080 (goal: median frame interval 32 +- 2 ms over 10 s);
//   from the address entered to the photo painted (goal: under 1 s);
//   everything the page loads (goal: under 2 MB).
// Run through bench/studio, which builds what it needs and sets the paths.
import { readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { performance } from 'node:perf_hooks';
import {
  launchBrowser, startStudioServer, openPage, bytesToPage, bytesFromPage, run, scratchDir, paths,
} from '../tests/studio/harness.mjs';

const scene = join(paths.scenes, 'demo-rain.qxp');
const kFrames = 400;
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

// A preview loop as the page runs one: a frame every 32 ms, drawn into a
// 1920 x 1080 canvas; the intervals between the frames drawn.
async function previewIntervals(page) {
  await bytesToPage(page, '__scene', readFileSync(scene));
  return page.evaluate(async () => {
    const { loadEngine } = await import('/js/engine.js');
    const engine = await loadEngine();
    const studioScene = engine.openFile(window.__scene, 'demo-rain.qxp');
    const renderer = studioScene.renderer({ width: 1920, height: 1080, stretch: true, seed: 7 });
    const canvas = document.createElement('canvas');
    canvas.width = 1920;
    canvas.height = 1080;
    document.body.append(canvas);
    const context = canvas.getContext('2d');
    const times = [];
    const end = performance.now() + 10000;
    await new Promise((resolve) => {
      let due = performance.now();
      const tick = () => {
        const frame = renderer.next();
        context.putImageData(new ImageData(frame.pixels, frame.width, frame.height), 0, 0);
        times.push(performance.now());
        if (times[times.length - 1] >= end) return resolve();
        due += 32;
        setTimeout(tick, Math.max(0, due - performance.now()));
      };
      tick();
    });
    canvas.remove();
    renderer.dispose();
    studioScene.dispose();
    return times.slice(1).map((t, i) => t - times[i]);
  });
}

// From page.goto to the photo on the page, started on a photo; and every
// byte the page fetched on its way.
async function firstPaint(browser, url) {
  const page = await browser.newPage();
  let bytes = 0;
  page.on('response', async (response) => {
    try {
      bytes += (await response.buffer()).length;
    } catch { /* a redirect or a response without a body */ }
  });
  const start = performance.now();
  await page.goto(url, { waitUntil: 'domcontentloaded' });
  await page.waitForFunction(() => window.studio && window.studio.width > 0, { polling: 'raf', timeout: 60000 });
  await page.evaluate(() => new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve))));
  const elapsed = performance.now() - start;
  await page.waitForNetworkIdle({ idleTime: 500 });
  await page.close();
  return { elapsed, bytes };
}

const scratch = scratchDir('qx-studio-bench-');
const server = await startStudioServer({ file: join(paths.fixtures, 'lake.jpg') });
const browser = await launchBrowser();
try {
  // A first visit warms the server's and the browser's files, as an opened tab would have them.
  await (await openPage(browser, server.url)).close();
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

  const intervals = await previewIntervals(page);
  const pace = median(intervals);
  console.log(`     preview: ${intervals.length} frames, intervals ${Math.min(...intervals).toFixed(1)}..${Math.max(...intervals).toFixed(1)} ms`);
  report('preview frame interval at 1920x1080 (median over 10 s)', pace.toFixed(1), 'ms', '32 +- 2 ms', Math.abs(pace - 32) <= 2);
} finally {
  await browser.close();
  await server.close();
  scratch.remove();
}
process.exit(results.every(Boolean) ? 0 : 1);
