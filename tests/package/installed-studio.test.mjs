// The installed studio, as a user starts it: /usr/bin/qxscene studio with
// no folder named, on the demo lake the installed saver carries. Its page loads
// in the browser and exports a .scr and a Linux program onto the engines
// the package installs.
//
// Environment: QX_PACKAGE_PORT, a free port for the studio (the package
// test picks one); QX_PREFIX, the installation's prefix (default /usr);
// QX_SCREENSHOT, where to save a picture of the page (optional).
import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import { readFileSync, writeFileSync, chmodSync } from 'node:fs';
import { join } from 'node:path';
import { launchBrowser, openPage, exportFromStudio, run, scratchDir } from '../studio/harness.mjs';

const prefix = process.env.QX_PREFIX ?? '/usr';
const port = process.env.QX_PACKAGE_PORT ?? '0';
const qxscene = join(prefix, 'bin/qxscene');
// The saver as installed carries the demo lake with its sounds.
const demo = join(prefix, 'libexec/xscreensaver/quellmoor');

let studio;
let output = '';
let browser;
let page;
let scratch;

function startInstalledStudio() {
  studio = spawn(qxscene, ['studio', '--port', port, demo], { stdio: ['ignore', 'pipe', 'pipe'] });
  return new Promise((resolvePromise, reject) => {
    const timer = setTimeout(() => reject(new Error(`qxscene studio printed no address: ${output}`)), 30000);
    studio.stdout.on('data', (chunk) => {
      output += chunk.toString();
      const found = output.match(/http:\/\/127\.0\.0\.1:\d+\//);
      if (found) {
        clearTimeout(timer);
        resolvePromise(found[0]);
      }
    });
    studio.stderr.on('data', (chunk) => { output += chunk.toString(); });
    studio.on('exit', (code) => { clearTimeout(timer); reject(new Error(`qxscene studio ended (${code}): ${output}`)); });
  });
}

const startsWith = (bytes, head) => bytes.length > head.length && bytes.subarray(0, head.length).equals(head);

before(async () => {
  scratch = scratchDir('qx-installed-');
  const address = await startInstalledStudio();
  browser = await launchBrowser();
  page = await openPage(browser, address);
  // The page opens the start file by itself: the demo's title shows it.
  await page.waitForFunction(() => { try { return window.studio.title !== ''; } catch { return false; } },
    { timeout: 120000 });
});

after(async () => {
  await browser?.close();
  studio?.kill('SIGINT');
  scratch?.remove();
});

test('the installed studio finds its page and both engines by itself', async () => {
  const info = await page.evaluate(async () => (await fetch('/studio.json')).json());
  assert.ok(info.engines.scr, JSON.stringify(info));
  assert.ok(info.engines.linux, JSON.stringify(info));
  assert.equal(await page.evaluate(() => window.studio.title), 'Quellmoor Lake');
  assert.deepEqual(page.problems, []);
  if (process.env.QX_SCREENSHOT) await page.screenshot({ path: process.env.QX_SCREENSHOT });
});

test('it exports a .scr onto the installed Windows engine, carrying the scene', async () => {
  const scr = join(scratch.dir, 'Lake.scr');
  writeFileSync(scr, await exportFromStudio(page, 'scr'));
  const engine = readFileSync(join(prefix, 'share/quellmoor/quellmoor-engine.scr'));
  assert.ok(startsWith(readFileSync(scr), engine), 'the .scr begins with the installed engine');
  const { stdout } = await run(qxscene, ['info', scr, '--json']);
  assert.equal(JSON.parse(stdout.toString()).Title, 'Quellmoor Lake');
});

test('it exports a Linux program onto the installed engine, which runs', async () => {
  const program = join(scratch.dir, 'Lake-saver');
  writeFileSync(program, await exportFromStudio(page, 'linux'));
  chmodSync(program, 0o755);
  const engine = readFileSync(join(prefix, 'libexec/quellmoor/quellmoor-engine'));
  assert.ok(startsWith(readFileSync(program), engine), 'the program begins with the installed engine');
  const { stdout } = await run(program, ['--version']);
  assert.match(stdout.toString(), /^quellmoor \d/);
  const info = await run(qxscene, ['info', program, '--json']);
  assert.equal(JSON.parse(info.stdout.toString()).Title, 'Quellmoor Lake');
});
