// Water found from one tap at 1920 x 1080: studio.findWater() in the page
// against the native finder (qx_bench's BM_FindWater on the very same JPEG)
// in the same run; goals: at most 300 ms natively, at most 3 times that in
// the page. Run through bench/find-water-studio, which builds what it needs.
import { readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import {
  launchBrowser, startStaticServer, openPage, openInStudio, bytesFromPage, run, scratchDir, paths,
} from '../tests/studio/harness.mjs';

const kWidth = 1920;
const kHeight = 1080;
const kTap = [Math.floor((kWidth * 5) / 16), Math.floor(kHeight / 3)];
const results = [];

function report(name, value, goal, met) {
  results.push(met);
  console.log(`${met ? 'ok  ' : 'FAIL'} ${name}: ${value} (goal: ${goal})`);
}

function median(values) {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.floor(sorted.length / 2)];
}

// The native finder on the file, from qx_bench's own repetitions.
async function nativeMs(file) {
  const out = join(work.dir, 'native.json');
  await run(process.env.QX_BENCH, ['--benchmark_filter=FindWater', '--benchmark_repetitions=7',
    '--benchmark_min_time=0.2', `--benchmark_out=${out}`, '--benchmark_out_format=json'],
  { env: { ...process.env, QX_FIND_WATER_PHOTO: file } });
  const runs = JSON.parse(readFileSync(out, 'utf8')).benchmarks.filter((b) => b.run_type === 'iteration');
  return median(runs.map((b) => b.real_time));
}

const work = scratchDir();
const server = await startStaticServer();
const browser = await launchBrowser();
try {
  const page = await openPage(browser, server.url);
  // A lake of the test set drawn at 1920 x 1080 by the browser, as a JPEG.
  const jpeg = await bytesFromPage(page, async (url, width, height) => {
    const image = new Image();
    image.src = url;
    await image.decode();
    const canvas = new OffscreenCanvas(width, height);
    canvas.getContext('2d').drawImage(image, 0, 0, width, height);
    const blob = await canvas.convertToBlob({ type: 'image/jpeg', quality: 0.9 });
    return new Uint8Array(await blob.arrayBuffer());
  }, `data:image/jpeg;base64,${readFileSync(join(paths.repo, 'tests/making/water-photos/deck-lake.jpg')).toString('base64')}`, kWidth, kHeight);
  const file = join(work.dir, 'lake-1920x1080.jpg');
  writeFileSync(file, jpeg);
  await openInStudio(page, jpeg, 'lake-1920x1080.jpg');
  const pageMs = await page.evaluate((tap) => {
    const samples = [];
    for (let i = 0; i < 7; ++i) {
      window.studio.setMask(new Uint8Array(window.studio.width * window.studio.height));
      const start = performance.now();
      window.studio.findWater(1, tap[0], tap[1]);
      samples.push(performance.now() - start);
    }
    samples.sort((a, b) => a - b);
    return samples[3];
  }, kTap);
  const native = await nativeMs(file);
  report('water found from one tap at 1920x1080, native', `${native.toFixed(1)} ms`, 'at most 300 ms', native <= 300);
  report('water found from one tap at 1920x1080, page', `${pageMs.toFixed(1)} ms`, 'at most 900 ms', pageMs <= 900);
  const ratio = pageMs / native;
  report('page against native', `${ratio.toFixed(2)} times`, 'at most 3 times', ratio <= 3);
} finally {
  await browser.close();
  await server.close();
  work.remove();
}
process.exit(results.every(Boolean) ? 0 : 1);
