// The scene being made: the engine's scene, the page's copy of its picture
// and region mask, the undo history, and the sounds' bytes. Every change
// goes through here, is handed to the engine (which may refuse it, leaving
// everything as it was) and is announced with a 'change' event whose detail
// names what changed: 'scene', 'mask', 'wave', 'weather', 'sound', 'text'
// (or 'exported', when only the unsaved state did).

import { freshEngine } from './engine.js';
import { MaskHistory } from './mask-history.js';
import { turnedScene } from './rotate.js';

export const REGION_COUNT = 4;
export const SOUND_SLOTS = 8;
// An engine holding more memory than this is replaced by a fresh one for
// the next file opened, so the memory a large photo took is given back.
export const FRESH_ENGINE_ABOVE_BYTES = 512 * 1024 * 1024;

export class Session extends EventTarget {
  constructor(engine) {
    super();
    this.engine = engine;
    this.scene = null;
    this.history = new MaskHistory();
    this.dirty = false;
    this.name = '';
  }

  // The engine to open the next file with.
  async engineForOpening() {
    return this.engine.memoryBytes > FRESH_ENGINE_ABOVE_BYTES ? freshEngine() : this.engine;
  }

  // The picture's RGBA bytes, copied from the engine when first asked for
  // (by the fill and the turn), so that only a scene that needs it holds
  // a second copy of a large photo.
  get picture() {
    if (!this.pictureCopy && this.scene) this.pictureCopy = this.scene.picture().data;
    return this.pictureCopy;
  }

  get width() { return this.scene ? this.scene.width : 0; }
  get height() { return this.scene ? this.scene.height : 0; }

  // Takes over a freshly opened scene; the previous one is released.
  // keepHistory: the scene replaces the current one as a step of its own
  // (a turn, or its undo), so the undo history stays.
  adopt(scene, pictureJpeg, name, { keepHistory = false } = {}) {
    const previous = this.scene;
    this.scene = scene;
    this.engine = scene.engine ?? this.engine;
    this.pictureJpeg = pictureJpeg;
    this.name = name;
    this.pictureCopy = null;
    this.mask = scene.mask();
    this.present = this.regionsInUse();
    if (!keepHistory) this.history.clear();
    this.dirty = keepHistory;
    if (previous) previous.dispose();
    this.announce('scene');
  }

  // Turns the picture and its mask a quarter turn, as one undo step.
  async rotate(clockwise, quality) {
    const before = this.snapshot();
    const turned = await turnedScene(this.engine, this.scene, this.picture, this.mask, clockwise, quality);
    this.history.recordScene(before, this.snapshot(turned.scene));
    this.adopt(turned.scene, turned.pictureJpeg, this.name, { keepHistory: true });
  }

  // The scene has been taken away (as a project or program): nothing to lose.
  markExported() {
    this.dirty = false;
    this.dispatchEvent(new CustomEvent('change', { detail: 'exported' }));
  }

  announce(what) {
    if (what !== 'scene') this.dirty = true;
    this.dispatchEvent(new CustomEvent('change', { detail: what }));
  }

  // A stroke: beginStroke() gives a copy to compare against; paint into
  // this.mask; endStroke(copy) records one undo step and hands the mask on.
  beginStroke() { return this.mask.slice(); }

  endStroke(before) {
    if (!this.history.record(before, this.mask, this.width)) return false;
    this.commitMask();
    return true;
  }

  undo() { return this.applyStep(this.history.undo(this.mask, this.width)); }
  redo() { return this.applyStep(this.history.redo(this.mask, this.width)); }

  applyStep(step) {
    if (!step) return false;
    if (!step.scene) return this.commitMask();
    const scene = this.sceneOf(step.scene);
    this.adopt(scene, scene.pictureJpeg(), this.name, { keepHistory: true });
    return true;
  }

  // Replaces the whole mask as one undoable step (the scripting object's setMask).
  replaceMask(codes) {
    if (!(codes instanceof Uint8Array) || codes.length !== this.mask.length) {
      throw new Error(`The mask must be a Uint8Array of ${this.width} x ${this.height} region codes`);
    }
    const before = this.beginStroke();
    this.mask.set(codes);
    try {
      this.scene.setMask(this.mask);
    } catch (error) {
      this.mask.set(before);
      throw error;
    }
    if (this.history.record(before, this.mask, this.width)) this.afterMask();
  }

  commitMask() {
    this.scene.setMask(this.mask);
    this.afterMask();
    return true;
  }

  // A region that has just got its first water and has a wave that cannot
  // move gets the engine's typical wave, so no scene is still by omission.
  afterMask() {
    const present = this.regionsInUse();
    for (let r = 0; r < REGION_COUNT; r++) {
      const isNew = present[r + 1] && !this.present[r + 1];
      if (isNew && this.scene.waveLeavesRegionStill(r)) this.scene.setWave(r, this.scene.typicalWave());
    }
    this.present = present;
    this.announce('mask');
  }

  regionsInUse() {
    const present = new Uint8Array(REGION_COUNT + 1);
    for (let i = 0; i < this.mask.length; i++) present[this.mask[i]] = 1;
    return present;
  }

  setWave(region, fields) {
    this.scene.setWave(region, fields);
    this.announce('wave');
  }

  setWeather(fields) {
    this.scene.setWeather(fields);
    this.announce('weather');
  }

  setSound(slot, record, wavBytes = null) {
    this.scene.setSound(slot, record, wavBytes);
    this.announce('sound');
  }

  setText(field, text) {
    this.scene[field] = text;
    this.announce('text');
  }

  // What the browser's storage keeps of the work in progress: the project
  // file (picture bytes, mask, records and texts exactly as the engine
  // holds them, a still record of an unused region too) and the sounds'
  // WAV bytes, which a project file names but does not hold.
  snapshot(scene = this.scene) {
    const sounds = scene.sounds().map((slot, i) => (slot.hasWav ? scene.soundWav(i) : null));
    return { name: this.name, title: scene.title, project: scene.exportProject(), sounds, savedAt: Date.now() };
  }

  // Rebuilds the scene from a snapshot; throws (changing nothing) if the
  // engine refuses any part of it.
  restore(work) {
    const scene = this.sceneOf(work);
    this.adopt(scene, scene.pictureJpeg(), work.name);
    this.dirty = true;
  }

  // The engine's scene of a snapshot.
  sceneOf(work) {
    const scene = this.engine.openFile(work.project, work.name);
    try {
      work.sounds.forEach((wav, i) => {
        if (wav) scene.setSound(i, {}, wav);
      });
    } catch (error) {
      scene.dispose();
      throw error;
    }
    return scene;
  }
}

