// What leaves the studio comes back the same: a project, a program and a
// .scr opened in the page export to a project that loads to the same
// records and pixels; the JSON description with its mask and picture is
// built by qxscene into the very project the page exports; the exported
// programs carry the scene for the savers. Bad input gets its own message
// and leaves the painting as it was.
import { describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { existsSync, mkdirSync, readFileSync, writeFileSync } from 'node:fs';
import { request } from 'node:http';
import { join } from 'node:path';
import {
  openInStudio, exportFromStudio, bytesToPage, qxscene, run, paths, useStudioPage,
} from './harness.mjs';

// Wine and a virtual display for running the exported .scr.
const hasWine = ['wine', 'Xvfb', 'xdotool', 'xwd', 'convert'].every((program) =>
  process.env.PATH.split(':').some((dir) => existsSync(join(dir, program))));

let server;
let page;
let scratch;

const demo = (name) => join(paths.scenes, name);
const fixture = (name) => readFileSync(join(paths.fixtures, name));
const save = (name, bytes) => {
  const path = join(scratch.dir, name);
  writeFileSync(path, bytes);
  return path;
};

// A demo scene packed with its sounds onto a stand-in engine: a program
// file as a user would open one.
async function packedDemo(name) {
  const info = JSON.parse(await qxscene('info', demo(name), '--json'));
  const wavs = info.Sounds.map((slot) => demo(slot.FileName));
  const engine = save('engine.bin', Buffer.from('a stand-in engine, bare of any scene\n'));
  const program = join(scratch.dir, `packed-${name}`);
  await qxscene('pack', engine, demo(name), ...wavs, '-o', program);
  return program;
}

// What a scene file loads to, as qxscene sees it: its records and texts,
// and the pixels of two frames (frame 1 is the picture, frame 6 shows the
// mask through the waves).
async function loadedScene(file) {
  const info = JSON.parse(await qxscene('info', file, '--json'));
  const frames = [];
  for (const count of [1, 6]) {
    const png = join(scratch.dir, `look-${count}.png`);
    await qxscene('render', file, '--frames', String(count), '--seed', '5', '--out', png);
    frames.push(readFileSync(png).toString('base64'));
  }
  return { title: info.Title, description: info.Description, waves: info.Waves, weather: info.Weather,
    sounds: info.Sounds, size: [info.Width, info.Height], frames };
}

useStudioPage({}, (opened) => ({ server, page, scratch } = opened));

describe('round trips', () => {
  test('a project opened and exported loads to the same records and pixels', async () => {
    for (const name of ['demo.qxp', 'demo-snow.qxp', 'demo-rain.qxp']) {
      await openInStudio(page, readFileSync(demo(name)), name);
      const exported = save(`again-${name}`, await exportFromStudio(page, 'project'));
      assert.deepEqual(await loadedScene(exported), await loadedScene(demo(name)), name);
    }
  });

  test('a program with a scene and sounds opens, and its sounds go back with it', { skip: !paths.linuxEngine && 'no Linux engine' }, async () => {
    const program = await packedDemo('demo-rain.qxp');
    await openInStudio(page, readFileSync(program), 'lake-program');
    const again = save('again-program.qxp', await exportFromStudio(page, 'project'));
    assert.deepEqual(await loadedScene(again), await loadedScene(demo('demo-rain.qxp')));
    const sounds = await page.evaluate(() => window.studio.sounds().slice(0, 2));
    assert.deepEqual(sounds.map((slot) => [slot.FileName, slot.hasWav]), [['rain.wav', true], ['rain-thunder.wav', true]]);
    // The sounds go back, in their slots' order, into a program exported from the opened one.
    const exported = save('again-program', await exportFromStudio(page, 'linux'));
    const parts = join(scratch.dir, 'parts');
    await qxscene('extract', exported, parts, '--all');
    assert.ok(readFileSync(join(parts, 'sound2.wav')).equals(readFileSync(demo('rain.wav'))));
    assert.ok(readFileSync(join(parts, 'sound3.wav')).equals(readFileSync(demo('rain-thunder.wav'))));
  });

  test('a program is not exported while a used sound slot has no WAV', async () => {
    await openInStudio(page, readFileSync(demo('demo-rain.qxp')), 'demo-rain.qxp');  // names its sounds, holds none
    const message = await page.evaluate(async () => {
      try {
        await window.studio.export('linux');
        return null;
      } catch (error) {
        return error.message;
      }
    });
    assert.match(message ?? '', /rain\.wav\) has no WAV to pack/);
  });

  test('the JSON description builds into the project the page exports', async () => {
    await openInStudio(page, readFileSync(demo('demo-snow.qxp')), 'demo-snow.qxp');
    await bytesToPage(page, '__wav', fixture('chime.wav'));
    await page.evaluate(() => {
      window.studio.setWave(2, { Jitter: 3, Horizontal: 1 });
      window.studio.setWeather({ Kind: 2, Count: 250, SpeedIndex: 12, Angle: 75, DropLength: 12 });
      window.studio.setSound(0, { FileName: 'birds.wav', PlayMode: 'RandomInterval', IntervalMin: 90, IntervalMax: 20 },
        window.__wav);
      window.studio.setSound(1, { FileName: 'owl.wav', PlayMode: 3 }, window.__wav);  // kept, but off
    });
    const dir = join(scratch.dir, 'described');
    mkdirSync(dir);
    writeFileSync(join(dir, 'scene.json'), await exportFromStudio(page, 'json'));
    writeFileSync(join(dir, 'mask.png'), await exportFromStudio(page, 'mask'));
    writeFileSync(join(dir, 'picture.jpg'), await exportFromStudio(page, 'picture'));
    const exported = save('described.qxp', await exportFromStudio(page, 'project'));
    await qxscene('build', join(dir, 'scene.json'), '-o', join(dir, 'built.qxp'));
    assert.ok(readFileSync(join(dir, 'built.qxp')).equals(readFileSync(exported)),
      'qxscene build of the description writes the same bytes as the exported project');
    const sounds = JSON.parse(await qxscene('info', exported, '--json')).Sounds;
    assert.deepEqual(sounds.map((slot) => slot.PlayMode), ['RandomInterval', 3]);
  });

  test('the exported Linux program carries the scene and runs it', { skip: !paths.linuxEngine && 'no Linux engine' }, async () => {
    await openInStudio(page, readFileSync(await packedDemo('demo-snow.qxp')), 'lake-snow');
    const program = save('lake-linux', await exportFromStudio(page, 'linux'));
    await run('chmod', ['+x', program]);
    const info = JSON.parse(await qxscene('info', program, '--json'));
    assert.equal(info.Weather.Kind, 1);
    const { stdout } = await run('xvfb-run', ['-a', '-s', '-screen 0 640x480x24', program, '--window', '--frames', '20',
      '--stats', '--no-sound'], { env: { ...process.env, SDL_AUDIODRIVER: 'dummy' }, timeout: 120000 });
    assert.match(stdout.toString(), /frame/i);
  });

  test('the exported .scr carries the scene and runs under Wine', { skip: !paths.scrEngine && 'no Windows engine' }, async (t) => {
    await openInStudio(page, readFileSync(await packedDemo('demo-rain.qxp')), 'lake-rain');
    const scr = save('Lake.scr', await exportFromStudio(page, 'scr'));
    const info = JSON.parse(await qxscene('info', scr, '--json'));
    assert.equal(info.Weather.Kind, 2);
    // Reported as skipped, not passed, on a machine without Wine.
    await t.test('the .scr shows its scene under Wine', { skip: !hasWine && 'Wine, Xvfb, xdotool, xwd or convert is missing' }, async () => {
      const { stdout } = await run(join(paths.repo, 'tests/studio/run-exported-scr'), [scr], { timeout: 300000 });
      assert.match(stdout.toString(), /showed its scene/);
    });
    await openInStudio(page, readFileSync(scr), 'Lake.scr');
    const again = save('again-scr.qxp', await exportFromStudio(page, 'project'));
    assert.deepEqual(await loadedScene(again), await loadedScene(demo('demo-rain.qxp')));
  });
});

// A JPEG whose frame header claims a size beyond the engine's limits.
function oversizedJpeg() {
  const bytes = Buffer.from(fixture('lake.jpg'));
  for (let i = 2; i + 8 < bytes.length; ++i) {
    if (bytes[i] === 0xff && bytes[i + 1] === 0xc0) {
      bytes.writeUInt16BE(20000, i + 5);  // height
      bytes.writeUInt16BE(20000, i + 7);  // width
      return bytes;
    }
  }
  throw new Error('lake.jpg has no baseline frame header');
}

describe('bad input', () => {
  const rows = [
    { name: 'a broken JPEG', file: 'broken.jpg', bytes: () => fixture('broken.jpg'), message: /JPEG/ },
    {
      name: 'a truncated project', file: 'cut.qxp',
      bytes: () => readFileSync(demo('demo.qxp')).subarray(0, 5000), message: /cut\.qxp.*(beyond end|Read beyond)/i,
    },
    {
      name: 'a .scr without a scene', file: 'Empty.scr', bytes: () => Buffer.from('MZ not a scene at all'),
      message: /Empty\.scr holds no scene/,
    },
    { name: 'a photo over the limits', file: 'huge.jpg', bytes: oversizedJpeg, message: /16384/ },
  ];
  for (const row of rows) {
    test(`${row.name} is refused with its message and the painting stays`, async () => {
      await openInStudio(page, readFileSync(demo('demo.qxp')), 'demo.qxp');
      await page.evaluate(() => window.studio.paintPolygon(2, [[10, 10], [200, 10], [200, 120], [10, 120]]));
      const before = await page.evaluate(() => Array.from(window.studio.mask()).join(','));
      await bytesToPage(page, '__bad', row.bytes());
      const message = await page.evaluate(async (name) => {
        try {
          await window.studio.open(window.__bad, name);
          return null;
        } catch (error) {
          return error.message;
        }
      }, row.file);
      assert.ok(message, 'refused');
      assert.match(message, row.message);
      assert.equal(await page.evaluate(() => Array.from(window.studio.mask()).join(',')), before);
    });
  }

  test('a file that is no WAV is refused as a sound with the WAV reader\'s reason', async () => {
    await openInStudio(page, readFileSync(demo('demo.qxp')), 'demo.qxp');
    await bytesToPage(page, '__bad', fixture('not-a-sound.wav'));
    const before = await page.evaluate(() => JSON.stringify(window.studio.sounds()));
    const message = await page.evaluate(() => {
      try {
        window.studio.setSound(0, { FileName: 'not-a-sound.wav', PlayMode: 'Loop' }, window.__bad);
        return null;
      } catch (error) {
        return error.message;
      }
    });
    assert.match(message ?? '', /not-a-sound\.wav|RIFF|WAVE/);
    assert.equal(await page.evaluate(() => JSON.stringify(window.studio.sounds())), before);
  });

  test('a value the engine cannot render is refused and the record stays', async () => {
    await openInStudio(page, readFileSync(demo('demo.qxp')), 'demo.qxp');
    const result = await page.evaluate(() => {
      const before = window.studio.waves()[0];
      let message = null;
      try {
        window.studio.setWave(1, { Period: 0 });
      } catch (error) {
        message = error.message;
      }
      return { message, same: JSON.stringify(before) === JSON.stringify(window.studio.waves()[0]) };
    });
    assert.match(result.message ?? '', /Period/);
    assert.ok(result.same);
  });

  test('scenes and renderers give their memory back', async () => {
    await bytesToPage(page, '__demo', readFileSync(demo('demo-snow.qxp')));
    const heap = await page.evaluate(async () => {
      const { loadEngine } = await import('/js/engine.js');
      const engine = await loadEngine();
      const size = () => engine.module.HEAP8.buffer.byteLength;
      const cycle = () => {
        const scene = engine.openFile(window.__demo, 'demo-snow.qxp');
        const renderer = scene.renderer({ width: 1920, height: 1080, stretch: true, seed: 1 });
        renderer.next();
        renderer.dispose();
        try {
          scene.setWave(0, { Period: 0 });
        } catch { /* refused, as it should be */ }
        scene.exportProject();
        scene.dispose();
      };
      for (let i = 0; i < 3; ++i) cycle();
      const settled = size();
      for (let i = 0; i < 20; ++i) cycle();
      return { settled, after: size() };
    });
    assert.equal(heap.after, heap.settled, 'the heap stops growing once it holds one cycle');
  });

  test('the server refuses every path outside its folder', async () => {
    const paths = ['/../../etc/passwd', '/%2e%2e/%2e%2e/etc/passwd', '/js/..%2f..%2f..%2fetc/passwd', '//etc/passwd',
      '/..%5c..%5cetc/passwd', '/%252e%252e/etc/passwd'];
    for (const path of paths) {
      const { status, body } = await new Promise((resolve, reject) => {
        const req = request({ host: '127.0.0.1', port: server.port, path, method: 'GET' }, (response) => {
          let text = '';
          response.on('data', (chunk) => { text += chunk; });
          response.on('end', () => resolve({ status: response.statusCode, body: text }));
        });
        req.on('error', reject);
        req.end();
      });
      assert.ok(status === 403 || status === 404, `${path}: ${status}`);
      assert.doesNotMatch(body, /root:/, path);
    }
  });
});
