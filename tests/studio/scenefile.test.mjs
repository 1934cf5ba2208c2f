// The scene file (.qxs) keeps everything: exported from the page through
// its button, opened in a fresh browser with its sounds there and playable,
// exported from there as a .scr and a Linux program that carry the same
// sounds, and listed by qxscene info. A project file keeps only the
// sounds' names: the page says so before it is exported, and shows such
// slots as missing with the action to give the WAV.
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import {
  launchBrowser, startStudioServer, openPage, openInStudio, exportFromStudio, qxscene, scratchDir, paths, waitForDownload,
} from './harness.mjs';

let server, browser, scratch;
// The exported scene file, and the fresh page (its own server and browser context) that opened it.
let exported, plain, fresh, other;
const demoWavs = ['lake-water.wav', 'lake-birds.wav', 'lake-bell.wav'];

const demo = (name) => join(paths.scenes, name);
const save = (name, bytes) => {
  const path = join(scratch.dir, name);
  writeFileSync(path, bytes);
  return path;
};

// The Sounds panel's rows as a user sees them: name, buttons, missing or not.
const soundRows = (page) => page.$$eval('#sound-rows .sound-row:not(.empty)', (rows) => rows.map((row) => ({
  name: row.querySelector('.name').textContent,
  missing: row.classList.contains('missing'),
  buttons: [...row.querySelectorAll('button')].map((b) => b.textContent),
})));

// Counts the sounds the page starts, with their decoded lengths, from
// before the page's own scripts run.
async function countStartedSounds(page) {
  await page.evaluateOnNewDocument(() => {
    window.__qxPlayed = [];
    const start = AudioBufferSourceNode.prototype.start;
    AudioBufferSourceNode.prototype.start = function started(...args) {
      window.__qxPlayed.push(this.buffer?.duration ?? 0);
      return start.apply(this, args);
    };
  });
}

describe('the scene file', { timeout: 600000 }, () => {
  before(async () => {
    scratch = scratchDir();
    server = await startStudioServer({ file: demo('demo.qxs') });
    browser = await launchBrowser();
  });

  after(async () => {
    await fresh?.close();
    await plain?.close();
    await browser?.close();
    await server?.close();
    scratch?.remove();
  });

  test('exported through its button, it opens in a fresh browser with its sounds, each playable', async () => {
    const page = await openPage(browser, server.url);
    await page.evaluate(() => window.studioReady.then(() => true));  // the start file is open
    const cdp = await page.createCDPSession();
    await cdp.send('Browser.setDownloadBehavior', { behavior: 'allow', downloadPath: scratch.dir });
    assert.deepEqual((await soundRows(page)).map((row) => row.missing), [false, false, false], 'the start file has its WAVs');
    await page.click('[data-export="scene"]');
    exported = readFileSync(await waitForDownload(scratch.dir, '.qxs'));
    assert.ok(exported.equals(await exportFromStudio(page, 'scene')), 'the button downloads what studio.export gives');
    await page.close();

    // Another address and a fresh browser context: nothing kept, no start file.
    plain = await startStudioServer();
    fresh = await browser.createBrowserContext();
    other = await openPage(fresh, plain.url, { beforeLoad: countStartedSounds });
    await openInStudio(other, exported, 'exported.qxs');
    const sounds = await other.evaluate(() => window.studio.sounds().filter((slot) => slot.FileName)
      .map((slot) => [slot.FileName, slot.hasWav]));
    assert.deepEqual(sounds, [['lake-water.wav', true], ['lake-birds.wav', true], ['lake-bell.wav', true]]);
    const rows = await soundRows(other);
    assert.ok(rows.every((row) => !row.missing && row.buttons.includes('Play')), JSON.stringify(rows));
    // Each row's Play decodes its WAV and starts it, with no message.
    await other.evaluate(() => { document.getElementById('sounds-panel').open = true; });
    for (const button of await other.$$('#sound-rows .sound-row:not(.empty) button')) {
      if ((await button.evaluate((b) => b.textContent)) === 'Play') await button.click();
    }
    await other.waitForFunction(() => window.__qxPlayed.length === 3);
    const played = await other.evaluate(() => window.__qxPlayed);
    assert.ok(played.every((seconds) => seconds > 0.1), `decoded lengths: ${played}`);
    assert.equal(await other.evaluate(() => window.studio.message), '', 'no message: every sound played');
    assert.deepEqual(other.problems, []);
  });

  test('qxscene lists and extracts its sounds', async () => {
    const listed = save('listed.qxs', exported);
    await qxscene('extract', listed, join(scratch.dir, 'parts-qxs'));
    demoWavs.forEach((name, i) =>
      assert.ok(readFileSync(join(scratch.dir, 'parts-qxs', `sound${i + 2}.wav`)).equals(readFileSync(demo(name))), name));
    const info = await qxscene('info', listed);
    assert.match(info, /\(scene file, /);
    assert.match(info, /entry 2: \d+ bytes at byte \d+ \(sound of slot 0: lake-water\.wav\)/);
    assert.match(info, /entry 4: \d+ bytes at byte \d+ \(sound of slot 2: lake-bell\.wav\)/);
  });

  for (const [kind, engine] of [['scr', paths.scrEngine], ['linux', paths.linuxEngine]]) {
    test(`opened, it exports as a ${kind} program that carries its sounds`, { skip: !engine && `no ${kind} engine` }, async () => {
      const program = save(`exported-${kind}`, await exportFromStudio(other, kind));
      const parts = join(scratch.dir, `parts-${kind}`);
      await qxscene('extract', program, parts);
      demoWavs.forEach((name, i) =>
        assert.ok(readFileSync(join(parts, `sound${i + 2}.wav`)).equals(readFileSync(demo(name))), `${kind}: ${name}`));
    });
  }

  test('a project file says it holds no sounds, and its slots ask for their WAVs', async () => {
    const page = await openPage(browser, server.url);
    await page.evaluate(() => window.studioReady.then(() => true));  // the start file is open
    const note = await page.$eval('#project-note', (element) => (element.hidden ? '' : element.textContent));
    assert.match(note, /The project file \(\.qxp\) holds no sounds/, 'said before the project is exported');

    await openInStudio(page, readFileSync(demo('demo.qxp')), 'demo.qxp');
    const rows = await soundRows(page);
    assert.deepEqual(rows.map((row) => row.missing), [true, true, true]);
    for (const row of rows) {
      assert.ok(row.buttons.includes('Give the WAV…'), JSON.stringify(row));
      assert.ok(!row.buttons.includes('Play'), 'no Play button that would do nothing');
    }
    await assert.rejects(page.evaluate(() => window.studio.export('scene')), /lake-water\.wav\) has no WAV to pack/);

    // Given its WAV through the row's own button, the slot plays and exports.
    await page.evaluate(() => { document.getElementById('sounds-panel').open = true; });
    const [chooser] = await Promise.all([
      page.waitForFileChooser(),
      page.click('#sound-rows .sound-row.missing button'),
    ]);
    await chooser.accept([demo('lake-water.wav')]);
    await page.waitForFunction(() => window.studio.sounds()[0].hasWav);
    const first = (await soundRows(page))[0];
    assert.equal(first.missing, false);
    assert.ok(first.buttons.includes('Play'));
    await page.close();
  });
});
