// The studio's figures in headless Chromium, each against its goal:
//   RenderFrame at 1920 x 1080 in the page vs the native RenderFrame on the
//   same scene in the same run (goal: at most 2.5 times);
//   the page's preview at 1920 x 1080 (goal: median frame interval 32 +- 2 ms over 10 s);
//   from the address entered to the photo painted, the page's own mark (goal: under 1 s);
//   everything the page loads, bytes over the wire (goal: under 2 MB);
//   the browser's whole CPU per preview frame (every Chromium process, from
//   /proc) at 1920 x 1080 on the demo scene against the native saver's
//   program plus X server CPU per frame in the same run (goal: at most 2
//   times), or, when the browser's own floor is higher (a page that only puts
//   an unchanged frame of that size on its canvas every 32 ms, shown at the
//   same size), at most 1.5 times that floor (the two measured in turns, 5 s
//   each in three rounds, the median round; a preview frame counts when it
//   put rows on the canvas); the preview's pace at
//   3840 x 2160 (goal: 32 +- 2 ms);
//   on a 4032 x 3024 photo with the preview running, a brush move (median of
//   60 moves of a mouse drag, goal: at most 16 ms) and the preview's pace
//   meanwhile (goal: 32 +- 2 ms);
//   an 8192 x 8192 photo: the tab's peak memory (goal: under 2 GB) and its
//   memory after opening another scene (goal: within 300 MB of before).
// Run through bench/studio, which builds what it needs and sets the paths.
import { execFileSync } from 'node:child_process';
import { readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { performance } from 'node:perf_hooks';
import {
  launchBrowser, startStudioServer, openPage, openInStudio, bytesToPage, bytesFromPage, run, scratchDir, paths,
} from '../tests/studio/harness.mjs';
import { residentBytes, saverCpuPerFrameMs, treeCpuSeconds, treePids } from './studio-measure.mjs';

const scene = join(paths.scenes, 'demo-rain.qxp');
paths.saver = process.env.QX_SAVER;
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
  await page.bringToFront();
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

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// Counts the preview's frames from inside the page (the panel's module is
// the page's own instance): only those that put rows on the canvas, and the
// rows they put, so that a preview with nothing moving is not taken for a
// cheap one.
async function countPreviewFrames(page) {
  await page.evaluate(async () => {
    const { PreviewPanel } = await import('/js/panels/preview-panel.js');
    if (PreviewPanel.prototype.countsFrames) return;
    const put = PreviewPanel.prototype.put;
    PreviewPanel.prototype.put = function putAndCount(frame) {
      let rows = 0;
      for (let i = 0; i < frame.rows.length; i += 2) rows += frame.rows[i + 1] - frame.rows[i];
      if (rows > 0) window.__frames = (window.__frames ?? 0) + 1;
      window.__rows = (window.__rows ?? 0) + rows;
      return put.call(this, frame);
    };
    PreviewPanel.prototype.countsFrames = true;
  });
}

// Every Chromium process's CPU per frame the page drew over seconds, the
// frames' mean interval and the rows they put on the canvas on average.
// The page is brought to the front first: a tab behind another runs its
// timers but the browser draws none of its frames.
async function browserCpuPerFrame(browser, page, seconds = 10) {
  const pid = browser.process().pid;
  const counts = () => page.evaluate(() => ({
    frames: window.__frames ?? 0, rows: window.__rows ?? 0, visible: document.visibilityState === 'visible',
  }));
  await page.bringToFront();
  await sleep(1500);
  const [counts0, cpu0, start] = [await counts(), treeCpuSeconds(pid), performance.now()];
  await sleep(seconds * 1000);
  const [counts1, cpu1, end] = [await counts(), treeCpuSeconds(pid), performance.now()];
  const count = counts1.frames - counts0.frames;
  if (count < seconds * 10) throw new Error(`the page drew only ${count} frames in ${seconds} s`);
  if (!counts0.visible || !counts1.visible) throw new Error('the measured page was not in view');
  return {
    ms: ((cpu1 - cpu0) * 1000) / count, interval: (end - start) / count, rows: (counts1.rows - counts0.rows) / count,
  };
}

// The browser's own floor: a page that only puts one unchanged frame of
// width x height on its canvas every 32 ms, shown at the given size, paced
// as the preview is and on a canvas made as the preview's is (options);
// window.__floor starts and stops it.
async function floorPage(browser, width, height, shown, options) {
  const page = await browser.newPage();
  await page.setContent(`<canvas id="floor" width="${width}" height="${height}"
    style="width:${shown.width}px;height:${shown.height}px"></canvas>`);
  await page.evaluate((w, h, canvasOptions) => {
    const context = document.getElementById('floor').getContext('2d', canvasOptions);
    const image = new ImageData(w, h);
    for (let i = 0; i < image.data.length; i += 4) image.data.set([i % 251, 90, 160, 255], i);
    window.__frames = 0;
    window.__rows = 0;
    let next, timer;
    const tick = () => {
      context.putImageData(image, 0, 0);
      window.__frames++;
      window.__rows += h;
      next = Math.max(next + 32, performance.now());
      timer = setTimeout(tick, next - performance.now());
    };
    window.__floor = {
      start: () => { next = performance.now(); tick(); },
      stop: () => clearTimeout(timer),
    };
  }, width, height, options);
  return page;
}

// The preview and the floor in turns, 5 s each, three times, so that both
// meet the same load: the round whose ratio is the median.
async function previewAgainstFloor(browser, studioPage, floor) {
  const rounds = [];
  for (let i = 0; i < 3; ++i) {
    await studioPage.evaluate(() => window.studio.preview.play());
    const preview = await browserCpuPerFrame(browser, studioPage, 5);
    await studioPage.evaluate(() => window.studio.preview.pause());
    await floor.evaluate(() => window.__floor.start());
    const floorCost = await browserCpuPerFrame(browser, floor, 5);
    await floor.evaluate(() => window.__floor.stop());
    rounds.push({ preview, floor: floorCost, ratio: preview.ms / floorCost.ms });
  }
  await studioPage.evaluate(() => window.studio.preview.play());
  console.log(`     rounds, the preview over its floor: ${rounds.map((r) =>
    `${r.preview.ms.toFixed(2)} / ${r.floor.ms.toFixed(2)} ms`).join(', ')}`);
  return rounds.sort((a, b) => a.ratio - b.ratio)[1];
}

// A photo-like JPEG of that size: a sky-to-water gradient with grain,
// written as PPM rows straight into cjpeg.
function makePhoto(dir, width, height) {
  const file = join(dir, `photo-${width}x${height}.jpg`);
  const rows = Buffer.alloc(width * height * 3);
  let seed = 12345;
  for (let y = 0, i = 0; y < height; ++y) {
    const t = y / height;
    for (let x = 0; x < width; ++x, i += 3) {
      seed = (Math.imul(seed, 1103515245) + 12345) >>> 0;
      const grain = (seed >>> 27) - 16;
      rows[i] = 30 + 120 * t + grain;
      rows[i + 1] = 80 + 100 * t + grain;
      rows[i + 2] = 120 + 110 * t + grain;
    }
  }
  execFileSync('cjpeg', ['-quality', '90', '-outfile', file],
    { input: Buffer.concat([Buffer.from(`P6\n${width} ${height}\n255\n`), rows]), maxBuffer: 1 << 20 });
  return file;
}

async function openThroughButton(page, file, width) {
  const input = await page.$('#open-input');
  await input.uploadFile(file);
  await page.waitForFunction((w) => window.studio.width === w && !document.getElementById('stage').hidden,
    { timeout: 300000 }, width);
}

// Sixty moves of a mouse drag with the brush across the middle of the
// photo while the preview runs: each move's time through the browser's
// input (the page's handling included), and the preview's pace meanwhile.
async function brushMoves(page) {
  const box = await page.evaluate(() => {
    const rect = document.getElementById('mask-canvas').getBoundingClientRect();
    return { left: rect.left, top: rect.top, width: rect.width, height: rect.height };
  });
  const y = box.top + box.height * 0.6;
  const x = (i) => box.left + box.width * (0.1 + (0.8 * i) / 60);
  await page.evaluate(() => window.studio.preview.resetTiming());
  await page.mouse.move(x(0), y);
  await page.mouse.down();
  const moves = [];
  for (let i = 1; i <= 60; ++i) {
    const start = performance.now();
    await page.mouse.move(x(i), y + 10 * Math.sin(i / 4));
    moves.push(performance.now() - start);
    await sleep(16);
  }
  const pace = await page.evaluate(() => window.studio.preview.medianInterval());
  await page.mouse.up();
  return { move: median(moves), pace };
}

// The tab's memory: the resident bytes of the largest renderer process
// (the studio's page; the others are the browser's blank and spare ones).
function tabBytes(browser) {
  return Math.max(0, ...treePids(browser.process().pid, '--type=renderer').map((pid) => residentBytes([pid])));
}

async function settledTabBytes(browser, page) {
  const cdp = await page.createCDPSession();
  for (let i = 0; i < 3; ++i) {
    await cdp.send('HeapProfiler.collectGarbage');
    await sleep(1000);
  }
  await cdp.detach();
  return tabBytes(browser);
}

// Opens the file while sampling the tab's memory; the peak.
async function peakWhileOpening(browser, page, file, width) {
  let peak = tabBytes(browser);
  const sampler = setInterval(() => { peak = Math.max(peak, tabBytes(browser)); }, 20);
  try {
    await openThroughButton(page, file, width);
    await sleep(3000);
  } finally {
    clearInterval(sampler);
  }
  return Math.max(peak, tabBytes(browser));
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
  await paint.page.close();

  // The preview's whole cost against the saver's on the demo scene.
  const saverMs = await saverCpuPerFrameMs(paths.saver, join(paths.scenes, 'demo.qxp'));
  const studioPage = await openPage(browser, server.url);
  studioPage.on('dialog', (dialog) => dialog.accept());
  // The start file opens after the page is scriptable: the demo scene
  // opened before it would be replaced by it.
  await studioPage.evaluate(() => window.studioReady.then(() => true));
  await openInStudio(studioPage, readFileSync(join(paths.scenes, 'demo.qxp')), 'demo.qxp');
  const opened = await studioPage.$eval('#scene-name', (name) => name.textContent);
  if (!opened.startsWith('demo.qxp')) throw new Error(`the studio shows ${opened}, not the demo scene`);
  await countPreviewFrames(studioPage);
  const shown = await studioPage.evaluate(() => {
    const rect = document.getElementById('preview-canvas').getBoundingClientRect();
    return { width: rect.width, height: rect.height, size: document.getElementById('preview-size').value };
  });
  const canvasOptions = await studioPage.evaluate(async () => (await import('/js/panels/preview-panel.js')).CANVAS_OPTIONS);
  const floor = await floorPage(browser, 1920, 1080, shown, canvasOptions);
  const { preview, floor: floorCost } = await previewAgainstFloor(browser, studioPage, floor);
  await floor.close();
  console.log(`     demo scene at ${shown.size}, stretched (the median round): saver program + X server ${saverMs.toFixed(2)} ms a frame, ` +
    `the browser ${preview.ms.toFixed(2)} ms a frame (every ${preview.interval.toFixed(1)} ms, ` +
    `${preview.rows.toFixed(0)} rows put), the browser's floor ${floorCost.ms.toFixed(2)} ms a frame ` +
    `(every ${floorCost.interval.toFixed(1)} ms, ${floorCost.rows.toFixed(0)} rows put)`);
  if (floorCost.ms > 2 * saverMs) {
    report('the browser\'s CPU per preview frame vs its own floor (the floor is above 2x the saver\'s), 1920x1080',
      (preview.ms / floorCost.ms).toFixed(2), 'x', '<= 1.5x', preview.ms <= 1.5 * floorCost.ms);
  } else {
    report('the browser\'s CPU per preview frame vs the saver\'s program + X server, 1920x1080',
      (preview.ms / saverMs).toFixed(2), 'x', '<= 2x', preview.ms <= 2 * saverMs);
  }
  await studioPage.evaluate(() => window.studio.preview.setSize('3840x2160'));
  const large = await browserCpuPerFrame(browser, studioPage);
  console.log(`     demo scene at 3840x2160: the browser ${large.ms.toFixed(2)} ms a frame (${large.rows.toFixed(0)} rows put)`);
  report('the preview\'s pace at 3840x2160 (mean interval over 10 s)', large.interval.toFixed(1), 'ms', '32 +- 2 ms',
    Math.abs(large.interval - 32) <= 2);
  await studioPage.evaluate(() => window.studio.preview.setSize('1920x1080'));

  // Painting on a 12-megapixel photo with the preview running.
  const photo = makePhoto(scratch.dir, 4032, 3024);
  await openThroughButton(studioPage, photo, 4032);
  await sleep(2000);
  const brush = await brushMoves(studioPage);
  report('a brush move on a 4032x3024 photo with the preview running (median of 60)', brush.move.toFixed(1), 'ms',
    '<= 16 ms', brush.move <= 16);
  report('the preview\'s pace at 1920x1080 while painting on it', brush.pace.toFixed(1), 'ms', '32 +- 2 ms',
    Math.abs(brush.pace - 32) <= 2);

  // An 8192 x 8192 photo: the tab's peak, and what stays after another scene.
  const demoFile = join(scratch.dir, 'other.qxp');
  writeFileSync(demoFile, readFileSync(join(paths.scenes, 'demo.qxp')));
  await openThroughButton(studioPage, demoFile, 1024);
  const before = await settledTabBytes(browser, studioPage);
  const peak = await peakWhileOpening(browser, studioPage, makePhoto(scratch.dir, 8192, 8192), 8192);
  await openThroughButton(studioPage, demoFile, 1024);
  const afterwards = await settledTabBytes(browser, studioPage);
  const mb = (bytes) => (bytes / 1e6).toFixed(0);
  console.log(`     the tab: ${mb(before)} MB before the 8192x8192 photo, ${mb(peak)} MB at its peak, ` +
    `${mb(afterwards)} MB after opening another scene`);
  report('the tab\'s peak with an 8192x8192 photo', mb(peak), 'MB', '< 2000 MB', peak < 2e9);
  report('the tab after opening another scene, over what it was before', mb(afterwards - before), 'MB', '<= 300 MB',
    afterwards - before <= 300e6);
} finally {
  await browser.close();
  await server.close();
  scratch.remove();
}
console.log(`     load: ${readFileSync('/proc/loadavg', 'utf8').trim()}`);
process.exit(results.every(Boolean) ? 0 : 1);
