// The studio's browser test harness: starts a server for the site (the
// studio's own `qxscene studio`, or a plain static server), launches the
// system's Chromium headless through puppeteer-core and opens the page.
//
//   import { launchBrowser, startStudioServer, startStaticServer, openPage, paths } from './harness.mjs';
//   const server = await startStudioServer({ file: 'demo.qxp' });   // or startStaticServer()
//   const browser = await launchBrowser();
//   const page = await openPage(browser, server.url);               // waits for window.studio
//   ...
//   await browser.close(); await server.close();
//
// Most test files want just that around all their tests, once:
//   let page, scratch;
//   useStudioPage({ server: 'static' }, (opened) => ({ page, scratch } = opened));
//
// Where things are comes from the environment (CTest sets it):
//   QX_QXSCENE     the native qxscene program
//   QX_STUDIO_SITE the built site folder (scripts/build-wasm)
//   QX_SCENES      a folder with demo.qxp, demo-snow.qxp, demo-rain.qxp (qxscene demo)
//   QX_SCR_ENGINE, QX_LINUX_ENGINE  the engines the studio server hands out (optional)
//   QX_CHROMIUM    the browser (default /usr/bin/chromium)
//   QX_WORK        a scratch folder for the tests (default: a fresh one under the system's tmp)

import { after, before } from 'node:test';
import { spawn, execFile } from 'node:child_process';
import { mkdtempSync, readdirSync, rmSync, readFileSync, statSync } from 'node:fs';
import { createServer } from 'node:http';
import { tmpdir } from 'node:os';
import { join, normalize, resolve, sep, extname } from 'node:path';
import { promisify } from 'node:util';
import puppeteer from 'puppeteer-core';

const here = new URL('.', import.meta.url).pathname;
const repo = resolve(here, '../..');

export const paths = {
  repo,
  qxscene: process.env.QX_QXSCENE ?? join(repo, 'build/tools/qxscene/qxscene'),
  site: process.env.QX_STUDIO_SITE ?? join(repo, 'build/studio/site'),
  scenes: process.env.QX_SCENES ?? '',
  scrEngine: process.env.QX_SCR_ENGINE ?? '',
  linuxEngine: process.env.QX_LINUX_ENGINE ?? '',
  chromium: process.env.QX_CHROMIUM ?? '/usr/bin/chromium',
  fixtures: join(here, 'fixtures'),
};

/** A fresh scratch folder, removed by the returned function. */
export function scratchDir(prefix = 'qx-studio-') {
  const dir = mkdtempSync(join(process.env.QX_WORK ?? tmpdir(), prefix));
  return { dir, remove: () => rmSync(dir, { recursive: true, force: true }) };
}

/** Runs a program to its end; rejects with its stderr when it fails. */
export async function run(program, args, options = {}) {
  try {
    return await promisify(execFile)(program, args, { maxBuffer: 64 << 20, encoding: 'buffer', ...options });
  } catch (error) {
    const stderr = error.stderr ? error.stderr.toString() : '';
    throw new Error(`${program} ${args.join(' ')} failed: ${stderr || error.message}`);
  }
}

/** Runs qxscene with the arguments; resolves to its stdout as text. */
export async function qxscene(...args) {
  const { stdout } = await run(paths.qxscene, args);
  return stdout.toString();
}

/** Chromium, headless, with a profile of its own that is removed on close. */
export async function launchBrowser({ width = 1280, height = 900 } = {}) {
  const profile = scratchDir('qx-chromium-');
  const args = [
    '--headless=new', '--disable-gpu', '--disable-background-networking', '--disable-component-update',
    '--disable-sync', '--no-first-run', '--no-default-browser-check', `--user-data-dir=${profile.dir}`,
    `--window-size=${width},${height}`,
  ];
  if (process.getuid?.() === 0) args.push('--no-sandbox');
  const browser = await puppeteer.launch({
    executablePath: paths.chromium, headless: true, args, defaultViewport: { width, height },
    protocolTimeout: 600000,
  });
  const close = browser.close.bind(browser);
  browser.close = async () => {
    try { await close(); } finally { profile.remove(); }
  };
  return browser;
}

/**
 * Starts `qxscene studio --port PORT` on the site (by default port 0, any
 * free one, so that tests running at once never meet on the studio's own
 * default port); resolves once it prints its address. extraArgs are passed
 * on (e.g. ['--scr', path]).
 */
export function startStudioServer({ file = null, site = paths.site, extraArgs = [], port = 0 } = {}) {
  const args = ['studio', '--port', String(port), '--site', site];
  if (paths.scrEngine && !extraArgs.includes('--scr')) args.push('--scr', paths.scrEngine);
  if (paths.linuxEngine && !extraArgs.includes('--linux')) args.push('--linux', paths.linuxEngine);
  args.push(...extraArgs);
  if (file) args.push(file);
  const child = spawn(paths.qxscene, args, { stdio: ['ignore', 'pipe', 'pipe'] });
  let output = '';
  return new Promise((resolvePromise, reject) => {
    const timer = setTimeout(() => fail(new Error(`qxscene studio printed no address: ${output}`)), 30000);
    function fail(error) {
      clearTimeout(timer);
      child.kill('SIGTERM');
      reject(error);
    }
    const onData = (chunk) => {
      output += chunk.toString();
      const found = output.match(/http:\/\/127\.0\.0\.1:(\d+)\//);
      if (!found) return;
      clearTimeout(timer);
      resolvePromise({
        url: found[0], port: Number(found[1]), child, output: () => output,
        close: () => stopChild(child),
      });
    };
    child.stdout.on('data', onData);
    child.stderr.on('data', (chunk) => { output += chunk.toString(); });
    child.on('error', fail);
    child.on('exit', (code) => fail(new Error(`qxscene studio ended (${code}): ${output}`)));
  });
}

function stopChild(child) {
  if (child.exitCode !== null || child.signalCode !== null) return Promise.resolve();
  return new Promise((resolvePromise) => {
    child.once('exit', () => resolvePromise());
    child.kill('SIGINT');
  });
}

const kTypes = {
  '.html': 'text/html; charset=utf-8', '.js': 'text/javascript', '.mjs': 'text/javascript',
  '.css': 'text/css', '.wasm': 'application/wasm', '.json': 'application/json', '.png': 'image/png',
  '.jpg': 'image/jpeg', '.svg': 'image/svg+xml',
};

/** A plain static file server on the site, as any web server would be (no engines, no start file). */
export function startStaticServer({ site = paths.site } = {}) {
  const root = resolve(site);
  const server = createServer((request, response) => {
    const path = decodeURIComponent(new URL(request.url, 'http://x').pathname);
    const target = normalize(join(root, path.endsWith('/') ? path + 'index.html' : path));
    if (!target.startsWith(root + sep)) {
      response.writeHead(403).end();
      return;
    }
    try {
      if (!statSync(target).isFile()) throw new Error('not a file');
      response.writeHead(200, { 'Content-Type': kTypes[extname(target)] ?? 'application/octet-stream' });
      response.end(readFileSync(target));
    } catch {
      response.writeHead(404).end();
    }
  });
  return new Promise((resolvePromise) => {
    server.listen(0, '127.0.0.1', () => {
      const { port } = server.address();
      resolvePromise({ url: `http://127.0.0.1:${port}/`, port, close: () => new Promise((r) => server.close(r)) });
    });
  });
}

/**
 * Opens the page and waits until it says it is ready (window.studio, or
 * for an engine-only page window.studioEngine). The page's console errors
 * and uncaught exceptions are collected in page.problems. beforeLoad(page)
 * runs before the page is loaded (e.g. page.evaluateOnNewDocument).
 */
export async function openPage(browser, url, { ready = 'window.studio', beforeLoad = null } = {}) {
  const page = await browser.newPage();
  if (beforeLoad) await beforeLoad(page);
  page.problems = [];
  page.on('pageerror', (error) => page.problems.push(`page error: ${error.message}`));
  page.on('console', (message) => {
    if (message.type() === 'error') page.problems.push(`console: ${message.text()}`);
  });
  page.setDefaultTimeout(120000);
  await page.goto(url, { waitUntil: 'load' });
  if (ready) await page.waitForFunction(ready, { timeout: 120000 });
  return page;
}

/** Bytes from the page (a Uint8Array or ArrayBuffer returned by fn) as a Node Buffer. */
export async function bytesFromPage(page, fn, ...args) {
  const base64 = await page.evaluate(async (source, ...inner) => {
    const result = await (0, eval)(`(${source})`)(...inner);
    const bytes = result instanceof Uint8Array ? result : new Uint8Array(result);
    let text = '';
    for (let i = 0; i < bytes.length; i += 0x8000) text += String.fromCharCode(...bytes.subarray(i, i + 0x8000));
    return btoa(text);
  }, fn.toString(), ...args);
  return Buffer.from(base64, 'base64');
}

/** Node bytes into the page as a global Uint8Array named name. */
export async function bytesToPage(page, name, bytes) {
  await page.evaluate((key, base64) => {
    const text = atob(base64);
    const array = new Uint8Array(text.length);
    for (let i = 0; i < text.length; ++i) array[i] = text.charCodeAt(i);
    window[key] = array;
  }, name, Buffer.from(bytes).toString('base64'));
}

/** Opens a file (a Node Buffer) in the page through window.studio. */
export async function openInStudio(page, bytes, name) {
  await bytesToPage(page, '__qxOpen', bytes);
  await page.evaluate(async (fileName) => {
    await window.studio.open(window.__qxOpen, fileName);
    delete window.__qxOpen;
  }, name);
}

/** studio.renderFrame(options) in the page; the pixels as a Node Buffer. */
export async function frameFromStudio(page, options) {
  const result = await page.evaluate(async (frameOptions) => {
    const frame = await window.studio.renderFrame(frameOptions);
    const bytes = new Uint8Array(frame.pixels.buffer, frame.pixels.byteOffset, frame.pixels.byteLength);
    let text = '';
    for (let i = 0; i < bytes.length; i += 0x8000) text += String.fromCharCode(...bytes.subarray(i, i + 0x8000));
    return { width: frame.width, height: frame.height, base64: btoa(text) };
  }, options);
  return { width: result.width, height: result.height, pixels: Buffer.from(result.base64, 'base64') };
}

/** studio.export(kind) in the page, as a Node Buffer. */
export function exportFromStudio(page, kind) {
  return bytesFromPage(page, (k) => window.studio.export(k), kind);
}

/**
 * The set-up most test files share, registered as their before and after:
 * a scratch folder, a server (the studio's own, or 'static'), the browser
 * and the page opened on it. Once they are ready, given({ server, browser,
 * page, scratch }) hands them to the file, and setUp(them) may prepare the
 * page further; after the tests, all of it is closed and removed.
 */
export function useStudioPage({ server = 'studio', serverOptions = {}, scratchPrefix = 'qx-studio-', setUp } = {}, given = () => {}) {
  const opened = {};
  before(async () => {
    opened.scratch = scratchDir(scratchPrefix);
    opened.server = server === 'static' ? await startStaticServer(serverOptions) : await startStudioServer(serverOptions);
    opened.browser = await launchBrowser();
    opened.page = await openPage(opened.browser, opened.server.url);
    given(opened);
    if (setUp) await setUp(opened);
  });
  after(async () => {
    await opened.browser?.close();
    await opened.server?.close();
    opened.scratch?.remove();
  });
  return opened;
}

/** The path of the finished download ending in suffix that appears in dir. */
export async function waitForDownload(dir, suffix, timeout = 60000) {
  const deadline = Date.now() + timeout;
  while (Date.now() < deadline) {
    const done = readdirSync(dir).find((name) => name.endsWith(suffix) && !name.endsWith('.crdownload'));
    if (done && statSync(join(dir, done)).size > 0) return join(dir, done);
    await new Promise((resolve) => setTimeout(resolve, 100));
  }
  throw new Error(`no download ending in ${suffix} in ${dir}: ${readdirSync(dir).join(', ')}`);
}

/**
 * Focuses a text or number box and selects all it holds, so that what is
 * typed next replaces it. A triple click does the same for a person, but
 * on a loaded machine its clicks can arrive too far apart to count as one.
 */
export async function selectAllIn(box) {
  await box.evaluate((element) => { element.focus(); element.select(); });
}
