// Work survives a restart of the studio: the page kept on one address
// finds its work again when the server comes back on the same port (as
// `qxscene studio` does on its own port every time).

import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';
import { writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { bytesFromPage, launchBrowser, openPage, paths, scratchDir, startStudioServer } from './harness.mjs';

let server, browser;

before(async () => {
  server = await startStudioServer({ file: join(paths.scenes, 'demo.qxp') });
  browser = await launchBrowser();
});

after(async () => {
  await browser?.close();
  await server?.close();
});

test('the work kept before a restart is offered after it, on the same address', async () => {
  const page = await openPage(browser, server.url);
  page.on('dialog', (dialog) => dialog.accept());
  await page.waitForFunction(() => studio.width > 0);
  const made = await page.evaluate(async () => {
    studio.setWave(1, { Amplitude: 9, Jitter: 2 });
    studio.setWeather({ Kind: 2, Count: 300, SpeedIndex: 12 });
    studio.title = 'Lake after the restart';
    await studio.keepNow();
    return { wave: studio.waves()[0], weather: studio.weather(), title: studio.title };
  });

  const { port } = server;
  await server.close();
  // While it is down the page says so in its own words.
  const message = await page.evaluate(() => studio.export('linux').then(() => null, (error) => error.message));
  assert.equal(message, "The studio's server is not running: start it again with scripts/studio (or qxscene studio), then try once more.");
  server = await startStudioServer({ file: join(paths.scenes, 'demo.qxp'), port });
  assert.equal(server.port, port);

  await page.goto(server.url, { waitUntil: 'load' });
  await page.waitForFunction(() => window.studio);
  const offer = await page.waitForSelector('#message-actions button');
  assert.equal(await offer.evaluate((button) => button.textContent), 'Bring it back');
  assert.match(await page.$eval('#message', (message) => message.textContent), /Lake after the restart/);
  await offer.click();
  await page.waitForFunction(() => studio.title === 'Lake after the restart');
  const found = await page.evaluate(() => ({ wave: studio.waves()[0], weather: studio.weather(), title: studio.title }));
  assert.deepEqual(found, made);
  // The browser itself notes the fetch the stopped server refused; nothing else went wrong.
  assert.deepEqual(page.problems.filter((problem) => !problem.includes('ERR_CONNECTION_REFUSED')), []);
});

test('an engine built after the page loaded is found when the export is asked for, without a restart', async () => {
  const scratch = scratchDir();
  const engine = join(scratch.dir, 'quellmoor-engine.scr');
  const studio = await startStudioServer({ file: join(paths.fixtures, 'lake.jpg'), extraArgs: ['--scr', engine] });
  try {
    const page = await openPage(browser, studio.url);
    await page.waitForFunction(() => window.studio.width > 0);
    const before = await page.evaluate(() => window.studio.export('scr').then(() => null, (error) => error.message));
    assert.match(before ?? '(exported)', /The Windows engine is not built yet/);
    writeFileSync(engine, Buffer.from('MZ a bare engine, built while the page was open'));
    const program = await bytesFromPage(page, () => window.studio.export('scr'));
    assert.equal(program.subarray(0, 2).toString(), 'MZ');
    await page.close();
  } finally {
    await studio.close();
    scratch.remove();
  }
});
