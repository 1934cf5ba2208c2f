// Everything the scene can be taken away as, as bytes: the project file,
// the two programs (an engine with the scene appended), the description for
// `qxscene build` with its mask PNG and picture. Videos are made in video/.

import { fetchFromServer } from './server-fetch.js';

export const ENGINE_BUILD_HINTS = {
  scr: 'The Windows engine is not built yet: run scripts/build-win32; the page finds it when you export.',
  linux: 'The Linux engine is not built yet: run cmake -S . -B build && cmake --build build --target quellmoor; the page finds it when you export.',
};
const ENGINE_NAMES = { scr: 'The Windows engine', linux: 'The Linux engine' };
const STATIC_SERVER_NOTE = 'This page is served by a plain file server, which cannot hand it the saver engines: start it with scripts/studio (or qxscene studio) to export programs.';

// What the studio's server offers the page (studio.json): the engines to
// pack a scene onto, how to build a missing one, and the file it was
// started on. A plain static server has none of it.
export async function findServerInfo() {
  const none = { served: false, scr: null, linux: null, hints: {}, start: null };
  try {
    const response = await fetch('studio.json', { cache: 'no-store' });
    if (!response.ok) return none;
    const info = await response.json();
    const engine = (kind) => (info.engines?.[kind]?.present ? relative(info.engines[kind].url) : null);
    const hint = (kind) => info.engines?.[kind]?.build || ENGINE_BUILD_HINTS[kind];
    const start = info.start ? { name: info.start.name, url: relative(info.start.url), size: info.start.size } : null;
    return { served: true, scr: engine('scr'), linux: engine('linux'), hints: { scr: hint('scr'), linux: hint('linux') }, start };
  } catch {
    return none;
  }
}

// The server's absolute paths, taken relative to the page so that the
// studio also works under a prefix.
function relative(url) { return String(url).replace(/^\//, ''); }

export function engineProblem(engines, kind) {
  if (!engines.served) return STATIC_SERVER_NOTE;
  if (!engines[kind]) {
    const hint = engines.hints?.[kind];
    return hint ? `${ENGINE_NAMES[kind]} is not built yet: ${hint}; the page finds it once it is built.` : ENGINE_BUILD_HINTS[kind];
  }
  return null;
}

async function engineBytes(engines, kind) {
  const problem = engineProblem(engines, kind);
  if (problem) throw new Error(problem);
  const response = await fetchFromServer(engines[kind]);
  if (!response.ok) throw new Error(`The server did not give the engine ${engines[kind]}: ${response.status} ${response.statusText}`);
  return new Uint8Array(await response.arrayBuffer());
}

export async function programBytes(scene, engines, kind) {
  return scene.exportProgram(await engineBytes(engines, kind));
}

// Hands bytes to the user as a browser download.
export function download(bytes, name, type = 'application/octet-stream') {
  const url = URL.createObjectURL(new Blob([bytes], { type }));
  const link = Object.assign(document.createElement('a'), { href: url, download: name });
  document.body.append(link);
  link.click();
  link.remove();
  setTimeout(() => URL.revokeObjectURL(url), 10000);
}

// A file name from the scene's title or the opened file's name.
export function baseName(title, fileName) {
  const source = (title || fileName || 'scene').replace(/\.[^.]*$/, '');
  const cleaned = source.replace(/[^A-Za-z0-9 _-]+/g, '').trim().replace(/\s+/g, '-');
  return cleaned || 'scene';
}
