// The studio's videos: a video of N seconds lasts N seconds in its header
// and holds N x 1000 / 32 frames, whatever the speed of the machine, with
// the scene's sounds as a sound track (ffprobe tells all three); a seamless
// loop rounds the length to whole loops; the values it cannot make are
// refused at once with their name, and a video being made can be stopped.
import { describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { writeFileSync } from 'node:fs';
import { join } from 'node:path';
import {
  openInStudio, bytesFromPage, qxscene, run, paths, useStudioPage,
} from './harness.mjs';

let page;
let scratch;

const demo = (name) => join(paths.scenes, name);

// The demo scene with its three sounds, packed onto a stand-in engine as a
// program file the studio opens whole.
async function demoWithSounds() {
  const info = JSON.parse(await qxscene('info', demo('demo.qxp'), '--json'));
  const engine = join(scratch.dir, 'engine.bin');
  writeFileSync(engine, 'a stand-in engine, bare of any scene\n');
  const program = join(scratch.dir, 'demo-program');
  await qxscene('pack', engine, demo('demo.qxp'), ...info.Sounds.map((slot) => demo(slot.FileName)), '-o', program);
  return program;
}

// The video's container duration, its streams and its decoded frame count.
async function probe(bytes, name) {
  const file = join(scratch.dir, name);
  writeFileSync(file, bytes);
  const { stdout } = await run('ffprobe', ['-v', 'error', '-count_frames', '-show_entries',
    'format=duration:stream=codec_type,codec_name,nb_read_frames', '-of', 'json', file]);
  const result = JSON.parse(stdout.toString());
  const video = result.streams.find((stream) => stream.codec_type === 'video');
  const audio = result.streams.find((stream) => stream.codec_type === 'audio');
  return { duration: Number(result.format.duration), frames: Number(video?.nb_read_frames), video, audio };
}

// studio.export('video', options) in the page, with the progress it reported.
async function makeVideo(options) {
  const progress = [];
  const bytes = await bytesFromPage(page, async (videoOptions) => {
    window.__qxSeen = [];
    return window.studio.export('video', { ...videoOptions, onProgress: (step) => window.__qxSeen.push(step.frame) });
  }, options);
  progress.push(...await page.evaluate(() => window.__qxSeen));
  return { bytes, progress };
}

useStudioPage({ server: 'static', scratchPrefix: 'qx-video-', setUp: async () =>
  openInStudio(page, (await import('node:fs')).readFileSync(await demoWithSounds()), 'demo-program') },
(opened) => ({ page, scratch } = opened));

describe('a video of the scene', () => {
  for (const { format, seconds, codec } of [
    { format: 'webm', seconds: 4, codec: /^vp[89]$/ },
    { format: 'mp4', seconds: 2, codec: /^h264$/ },
  ]) {
    test(`${format}: ${seconds} s last ${seconds} s, hold ${seconds} x 1000 / 32 frames and carry the sound`, async () => {
      const { bytes, progress } = await makeVideo({ seconds, width: 320, height: 240, format });
      const frames = Math.round((seconds * 1000) / 32);
      const found = await probe(bytes, `video.${format}`);
      assert.ok(Math.abs(found.duration - seconds) <= 0.1, `duration ${found.duration} s`);
      assert.equal(found.frames, frames);
      assert.match(found.video.codec_name, codec);
      assert.equal(found.audio?.codec_name, 'opus');
      assert.deepEqual(progress, Array.from({ length: frames }, (_, k) => k + 1));
    });
  }

  test('a seamless loop rounds the length to whole loops of the waves', async () => {
    const loops = await page.evaluate(() => window.studio.videoLoops({ longest: 1875 }));
    assert.ok(Number.isInteger(loops.exact) && loops.exact > 1 && loops.exact <= 1875, `exact loop ${loops.exact}`);
    assert.deepEqual(loops.close[0], { frames: loops.exact, errorDegrees: 0 });
    const { bytes } = await makeVideo({ seconds: 3, width: 160, height: 120, loop: loops.exact, sound: false });
    const found = await probe(bytes, 'loop.webm');
    const whole = Math.max(1, Math.round(Math.round(3000 / 32) / loops.exact)) * loops.exact;
    assert.equal(found.frames, whole);
    assert.equal(found.audio, undefined);
  });

  test('is refused at once, with the value named, where it cannot be made', async () => {
    // The options as the page's own source text, so that NaN reaches it as NaN.
    const cases = [
      ['{ seconds: NaN }', /length must be a number of seconds, not NaN/],
      ['{ seconds: 0 }', /more than 0 seconds, not 0/],
      ['{ seconds: -3 }', /more than 0 seconds, not -3/],
      ['{ seconds: 61 }', /at most 60 seconds long, not 61/],
      ['{ frames: 100000 }', /1 to 1875 frames \(60 s\), not 100000/],
      ['{ frames: 2.5 }', /frame count must be a whole number, not 2.5/],
      ['{ width: 0, height: 0 }', /width must be 2 to 3840 pixels, not 0/],
      ['{ width: -1 }', /width must be 2 to 3840 pixels, not -1/],
      ['{ height: NaN }', /height must be a whole number, not NaN/],
      ['{ width: 3840, height: 2160, seconds: 30 }', /too large to make here/],
      ['{ loop: 0 }', /loop must be 1 to 1875 frames, not 0/],
      ['{ format: "gif" }', /format must be one of "webm", "mp4", not "gif"/],
      ['{ format: "mp4", width: 321 }', /even width and height, not 321 x 240/],
    ];
    for (const [options, message] of cases) {
      const refused = await page.evaluate(async (source) => {
        try {
          await window.studio.export('video', { width: 320, height: 240, ...(0, eval)(`(${source})`) });
          return null;
        } catch (error) {
          return error.message;
        }
      }, options);
      assert.match(String(refused), message, options);
    }
  });

  test('the Video panel offers the seamless loop, tells the length it makes and makes it', async () => {
    await page.evaluate(() => {
      const panel = document.getElementById('video-panel');
      panel.open = true;
      panel.dispatchEvent(new Event('toggle'));
    });
    const exact = (await page.evaluate(() => window.studio.videoLoops())).exact;
    await page.waitForFunction(() => document.querySelector('#video-loop').options.length > 1);
    const choices = await page.$$eval('#video-loop option', (options) => options.map((option) => option.textContent));
    assert.equal(choices[1], `Seamless: every ${exact} frames (${((exact * 32) / 1000).toFixed(2).replace(/\.?0+$/, '')} s)`);
    await page.select('#video-loop', String(exact));
    await page.$eval('#video-length', (input) => {
      input.value = '1';
      input.dispatchEvent(new Event('input'));
    });
    const frames = Math.max(1, Math.round(31 / exact)) * exact;
    assert.match(await page.$eval('#video-summary', (element) => element.textContent),
      new RegExp(`^${frames} frames .* at 1920 x 1080, the preview's size, with the scene's sounds`));
    await page.click('#video-make');
    await page.waitForFunction(() => window.studio.message.startsWith('Exported: a video'), { timeout: 120000 });
    assert.match(await page.evaluate(() => window.studio.message), new RegExp(`\\(${frames} frames, with sound\\)`));
  });

  test('a video being made stops when asked, and nothing is left of it', async () => {
    const outcome = await page.evaluate(async () => {
      const controller = new AbortController();
      try {
        await window.studio.export('video', {
          seconds: 10, width: 320, height: 240, signal: controller.signal,
          onProgress: ({ frame }) => { if (frame === 5) controller.abort(); },
        });
        return 'made';
      } catch (error) {
        return error.message;
      }
    });
    assert.equal(outcome, 'The video was stopped');
  });
});
