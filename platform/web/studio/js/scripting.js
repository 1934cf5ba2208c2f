// window.studio: the page's scripting object. Everything the page offers can
// be driven through it without the mouse; see README.md beside index.html.

import { fillPolygon } from './paint/polygon.js';
import { stampDisc } from './paint/brush.js';
import { currentMessage } from './messages.js';
import { loadWork } from './storage.js';

// The most frames renderFrame runs through at once: a frame count the page
// renders in a few seconds (qxscene render goes further).
const MAX_SCRIPTED_FRAMES = 1000;
const FRAME_OPTIONS = ['frames', 'width', 'height', 'stretch', 'proportional', 'seed', 'speed'];

export function createScriptingObject(studio, panels) {
  const session = studio.session;
  const scene = () => studio.scene;
  const region = (r) => {
    if (!Number.isInteger(r) || r < 0 || r > 4) throw new Error(`region: ${r} is not 0 (land) to 4`);
    return r;
  };
  const finite = (value, what) => {
    if (!Number.isFinite(value)) throw new Error(`${what}: ${value} is not a number`);
    return value;
  };
  return {
    get engine() { return session.engine; },
    get width() { return session.width; },
    get height() { return session.height; },
    get dirty() { return session.dirty; },
    get message() { return currentMessage(); },

    open: (bytes, name, options) => studio.open(bytes, name, options),

    // Painting. region: 1..4 paints that region, 0 erases back to land.
    mask: () => session.mask.slice(),
    setMask(codes) { scene(); session.replaceMask(codes); },
    paintPolygon(r, points) {
      scene();
      const before = session.beginStroke();
      fillPolygon(session.mask, session.width, session.height, points, region(r));
      session.endStroke(before);
    },
    paintCircle(r, x, y, radius) {
      scene();
      finite(x, 'x');
      finite(y, 'y');
      if (finite(radius, 'radius') <= 0) throw new Error(`radius: ${radius} is not a size (more than 0)`);
      const before = session.beginStroke();
      stampDisc(session.mask, session.width, session.height, x, y, radius, region(r));
      session.endStroke(before);
    },
    fill(r, x, y, tolerance = panels.paint.tolerance) {
      scene();
      if (region(r) === 0) throw new Error('fill paints a region 1 to 4');
      if (!Number.isInteger(tolerance) || tolerance < 0 || tolerance > 255) {
        throw new Error(`tolerance: ${tolerance} is out of range (0 to 255)`);
      }
      finite(x, 'x');
      finite(y, 'y');
      panels.paint.fillAt(x, y, r - 1, tolerance);
    },
    // Water found from a tap goes into region r (1..4); region 0 takes it out of every region.
    findWater(r, x, y, { not = [] } = {}) {
      scene();
      return panels.paint.findWaterAt(x, y, region(r), not);
    },
    undo: () => session.undo(),
    redo: () => session.redo(),
    get canUndo() { return session.history.canUndo; },
    get canRedo() { return session.history.canRedo; },

    // Records. region 1..4 as on the page.
    waves: () => scene().waves(),
    setWave(r, fields) {
      if (!Number.isInteger(r) || r < 1 || r > 4) throw new Error(`region: ${r} is not 1 to 4`);
      session.setWave(r - 1, fields);
    },
    weather: () => scene().weather(),
    setWeather: (fields) => session.setWeather(fields),
    sounds: () => scene().sounds(),
    // The values an export needs mended, each { record, index, field, message }.
    faults: () => scene().faults(),
    setSound: (slot, record, wavBytes = null) => session.setSound(slot, record, wavBytes),
    get title() { return scene().title; },
    set title(text) { session.setText('title', text); },
    get description() { return scene().description; },
    set description(text) { session.setText('description', text); },

    async renderFrame(given = {}) {
      for (const key of Object.keys(given)) {
        if (!FRAME_OPTIONS.includes(key)) throw new Error(`renderFrame: unknown option "${key}" (known: ${FRAME_OPTIONS.join(', ')})`);
      }
      const { frames = 1, width, height, stretch = false, proportional = false, seed = 0, speed } = given;
      if (Number.isInteger(frames) && frames > MAX_SCRIPTED_FRAMES) {
        throw new Error(`frames: ${frames} is more than the page renders at once (at most ${MAX_SCRIPTED_FRAMES}; qxscene render goes further)`);
      }
      const options = { frames, width, height, stretch, proportional, seed };
      if (speed !== undefined) options.speed = speed;
      const frame = scene().renderFrame(options);
      return { width: frame.width, height: frame.height, pixels: new Uint8Array(frame.pixels.buffer) };
    },

    export: (kind, options) => studio.exportBytes(kind, options),
    videoLoops: (options) => scene().seamlessLoops(options),

    preview: {
      get paused() { return panels.preview.paused; },
      pause: () => panels.preview.setPaused(true),
      play: () => panels.preview.setPaused(false),
      step: () => panels.preview.drawFrame(),
      medianInterval: () => panels.preview.medianInterval(),
      resetTiming: () => panels.preview.resetTiming(),
      setSize(value) {
        const select = document.getElementById('preview-size');
        select.value = value;
        select.dispatchEvent(new Event('change'));
      },
    },

    // Work kept in the browser: save now, and what is kept.
    keepNow: () => panels.recovery.saveNow(),
    keptWork: () => loadWork(),
  };
}
