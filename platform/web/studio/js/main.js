// Starts the studio: loads the engine, builds the panels around one
// session, exposes window.studio and offers back any kept work.

import { loadEngine } from './engine.js';
import { Session } from './session.js';
import { Studio, fetchStartFile } from './studio.js';
import { findServerInfo } from './exports.js';
import { createScriptingObject } from './scripting.js';
import { initMessages, showError } from './messages.js';
import { PaintPanel } from './panels/paint-panel.js';
import { WavesPanel } from './panels/waves-panel.js';
import { WeatherPanel } from './panels/weather-panel.js';
import { SoundsPanel } from './panels/sounds-panel.js';
import { TextPanel } from './panels/text-panel.js';
import { PreviewPanel } from './panels/preview-panel.js';
import { OpenPanel } from './panels/open-panel.js';
import { ExportPanel } from './panels/export-panel.js';
import { RecoveryPanel } from './panels/recovery-panel.js';
import { VideoPanel } from './panels/video-panel.js';
import { bindRotateButtons } from './rotate.js';

async function start() {
  initMessages();
  // The server's answers and the start file come while the engine compiles.
  const serverInfo = findServerInfo();
  const startBytes = fetchStartFile(serverInfo);
  startBytes.catch(() => {}); // reported when it is opened
  const engine = await loadEngine();
  const session = new Session(engine);
  const panels = {
    paint: new PaintPanel(session),
    waves: new WavesPanel(session),
    weather: new WeatherPanel(session),
    sounds: new SoundsPanel(session),
    text: new TextPanel(session),
    preview: new PreviewPanel(session),
    recovery: new RecoveryPanel(session),
  };
  const studio = new Studio(session, panels, serverInfo);
  panels.open = new OpenPanel(studio);
  panels.export = new ExportPanel(studio);
  panels.video = new VideoPanel(studio);
  bindHistory(session);
  bindRotateButtons(session);
  session.addEventListener('change', () => {
    document.body.classList.toggle('no-scene', !session.scene);
    document.getElementById('scene-name').textContent =
      session.scene ? `${session.name} · ${session.width} x ${session.height}${session.dirty ? ' · not exported yet' : ''}` : '';
  });
  window.studio = createScriptingObject(studio, panels);
  // The file the studio was started on opens as a dropped file would, with
  // the same messages (and the offer to scale down a photo too large).
  const start = await startBytes.catch((error) => {
    showError(error, 'The file the studio was started on cannot be read');
    return null;
  });
  if (start) await panels.open.openBytes(start.bytes, start.name, { confirmed: true });
  await panels.recovery.offer();
  return window.studio;
}

function bindHistory(session) {
  const undo = document.getElementById('undo-button');
  const redo = document.getElementById('redo-button');
  const refresh = () => {
    undo.disabled = !session.history.canUndo;
    redo.disabled = !session.history.canRedo;
  };
  undo.addEventListener('click', () => session.undo());
  redo.addEventListener('click', () => session.redo());
  session.addEventListener('change', refresh);
  window.addEventListener('keydown', (event) => {
    if (!(event.ctrlKey || event.metaKey) || /^(INPUT|TEXTAREA)$/.test(event.target.tagName)) return;
    const key = event.key.toLowerCase();
    if (key === 'z' && !event.shiftKey) { event.preventDefault(); session.undo(); }
    if (key === 'y' || (key === 'z' && event.shiftKey)) { event.preventDefault(); session.redo(); }
  });
}

window.studioReady = start().catch((error) => {
  showError(error, 'The studio could not start');
  throw error;
});
