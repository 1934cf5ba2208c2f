// The studio's actions, shared by the page's buttons and the scripting
// object: opening any file, exporting every kind, rendering frames. Each
// action either succeeds or throws with the engine's (or browser's) own
// message, leaving the scene as it was.

import { openAnything } from './open-file.js';
import { baseName, download, findServerInfo, programBytes } from './exports.js';
import { makeVideo, videoMimeType } from './video/video-maker.js';

export const EXPORT_KINDS = ['scene', 'project', 'scr', 'linux', 'json', 'mask', 'picture', 'video'];

export class Studio {
  // serverInfo: the promise of findServerInfo(), started early by the caller.
  constructor(session, panels, serverInfo = findServerInfo()) {
    this.session = session;
    this.panels = panels;
    this.engines = { scr: null, linux: null, served: false, hints: {}, start: null };
    this.enginesReady = serverInfo.then((info) => { this.engines = info; return info; });
  }

  get scene() {
    if (!this.session.scene) throw new Error('Open a photo or a scene first');
    return this.session.scene;
  }

  async open(bytes, name = 'file', options = {}) {
    const data = bytes instanceof Uint8Array ? bytes : new Uint8Array(bytes);
    const chosen = options.quality ?? Number(document.getElementById('jpeg-quality').value || 92);
    const quality = Math.min(100, Math.max(1, Math.round(chosen) || 92));
    const opened = await openAnything(await this.session.engineForOpening(), data, name, { ...options, quality });
    this.session.adopt(opened.scene, opened.pictureJpeg, name);
    return { width: this.session.width, height: this.session.height };
  }

  async exportBytes(kind, options = {}) {
    const scene = this.scene;
    switch (kind) {
      case 'scene': return scene.exportSceneFile();
      case 'project': return scene.exportProject();
      case 'scr':
      case 'linux': return programBytes(scene, await this.enginesReady, kind);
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
  const response = await fetch(start.url);
  if (!response.ok) throw new Error(`The server did not give ${start.name}: ${response.status} ${response.statusText}`);
  return { name: start.name, bytes: new Uint8Array(await response.arrayBuffer()) };
}
