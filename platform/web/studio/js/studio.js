// The studio's actions, shared by the page's buttons and the scripting
// object: opening any file, exporting every kind, rendering frames. Each
// action either succeeds or throws with the engine's (or browser's) own
// message, leaving the scene as it was.

import { fileSizeProblem, openAnything } from './open-file.js';
import { baseName, download, findServerInfo, programBytes } from './exports.js';
import { SERVER_NOT_RUNNING, fetchFromServer } from './server-fetch.js';
import { makeVideo, videoMimeType } from './video/video-maker.js';

// Exports that carry the scene's records, and so need them mended first.
const RECORD_EXPORTS = ['scene', 'project', 'scr', 'linux', 'json', 'video'];

export const EXPORT_KINDS = ['scene', 'project', 'scr', 'linux', 'json', 'mask', 'picture', 'video'];

export class Studio {
  // serverInfo: the promise of findServerInfo(), started early by the caller.
  constructor(session, panels, serverInfo = findServerInfo()) {
    this.session = session;
    this.panels = panels;
    this.engines = { scr: null, linux: null, served: false, hints: {}, start: null };
    this.enginesReady = serverInfo.then((info) => { this.engines = info; return info; });
    // An engine built while the page is open is found when the person comes back to it.
    window.addEventListener('focus', () => this.refreshEngines().catch(() => {}));
  }

  // Asks the server again which engines it has (one may have been built
  // since the page loaded).
  async refreshEngines() {
    const info = await findServerInfo();
    if (!info.served && this.engines.served) throw new Error(SERVER_NOT_RUNNING);
    this.engines = info;
    this.panels.export?.refresh();
    return info;
  }

  get scene() {
    if (!this.session.scene) throw new Error('Open a photo or a scene first');
    return this.session.scene;
  }

  async open(bytes, name = 'file', options = {}) {
    const data = bytes instanceof Uint8Array ? bytes : new Uint8Array(bytes);
    const tooLarge = fileSizeProblem(name, data.byteLength);
    if (tooLarge) throw new Error(tooLarge);
    const chosen = options.quality ?? Number(document.getElementById('jpeg-quality').value || 92);
    const quality = Math.min(100, Math.max(1, Math.round(chosen) || 92));
    const opened = await openAnything(await this.session.engineForOpening(), data, name, { ...options, quality });
    this.session.adopt(opened.scene, opened.pictureJpeg, name);
    return { width: this.session.width, height: this.session.height, faults: this.session.scene.faults() };
  }

  async exportBytes(kind, options = {}) {
    const scene = this.scene;
    if (RECORD_EXPORTS.includes(kind)) scene.requireMended();
    switch (kind) {
      case 'scene': return scene.exportSceneFile();
      case 'project': return scene.exportProject();
      case 'scr':
      case 'linux':
        await this.enginesReady;
        return programBytes(scene, await this.refreshEngines(), kind);
      case 'json': return new TextEncoder().encode((await scene.exportDescription()).json);
      case 'mask': return (await scene.exportDescription()).maskPng;
      case 'picture': return scene.pictureJpeg();
      case 'video': return (await makeVideo(scene, { ...this.panels.preview.options(), ...options })).bytes;
      default: throw new Error(`Unknown export "${kind}" (known: ${EXPORT_KINDS.join(', ')})`);
    }
  }

  // What the Export buttons do: the bytes go to the user as downloads.
  async exportToUser(kind, options = {}) {
    const base = baseName(this.scene.title, this.session.name);
    if (kind === 'json') {
      this.scene.requireMended();
      const description = await this.scene.exportDescription();
      download(new TextEncoder().encode(description.json), `${base}.json`, 'application/json');
      download(description.maskPng, 'mask.png', 'image/png');
      download(description.pictureJpeg, 'picture.jpg', 'image/jpeg');
      this.scene.sounds().forEach((slot, i) => {
        if (slot.FileName && slot.hasWav) download(this.scene.soundWav(i), slot.FileName, 'audio/wav');
      });
      return;
    }
    const bytes = await this.exportBytes(kind, options);
    const format = options.format ?? 'webm';
    const names = { scene: `${base}.qxs`, project: `${base}.qxp`, scr: `${base}.scr`, linux: `${base}-saver`, video: `${base}.${format}` };
    download(bytes, names[kind] || `${base}.${kind}`, kind === 'video' ? videoMimeType(format) : undefined);
    if (['scene', 'project', 'scr', 'linux'].includes(kind)) this.session.markExported();
  }
}

// The start file's { name, bytes }, or null when the server has none.
export async function fetchStartFile(serverInfo) {
  const { start } = await serverInfo;
  if (!start) return null;
  const tooLarge = fileSizeProblem(start.name, start.size ?? 0);
  if (tooLarge) throw new Error(tooLarge);
  const response = await fetchFromServer(start.url);
  if (!response.ok) throw new Error(`The server did not give ${start.name}: ${response.status} ${response.statusText}`);
  return { name: start.name, bytes: new Uint8Array(await response.arrayBuffer()) };
}
