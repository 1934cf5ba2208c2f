// Plays a scene's sounds in the page through WebAudio, in the saver's
// modes: a loop, a fixed interval, or a random interval between two bounds.

import { showError } from './messages.js';

// Plays sounds in the saver's modes; only slots before the first empty one
// play, as in the saver.
export class ScenePlayer {
  constructor() {
    this.timers = [];
    this.sources = [];
    this.playing = false;
  }

  get context() {
    if (!this.audio) this.audio = new AudioContext();
    return this.audio;
  }

  async decode(wav) {
    return this.context.decodeAudioData(wav.slice().buffer);
  }

  async playOnce(wav, loop = false) {
    if (!wav) return;
    try {
      const source = this.context.createBufferSource();
      source.buffer = await this.decode(wav);
      source.loop = loop;
      source.connect(this.context.destination);
      source.start();
      this.sources.push(source);
    } catch (error) {
      showError(error, 'The browser cannot play this sound');
    }
  }

  playScene(slots) {
    this.stop();
    this.playing = true;
    for (const slot of slots) {
      if (!slot.FileName) break;
      if (slot.PlayMode === 'Loop') this.playOnce(slot.wav, true);
      else if (slot.PlayMode === 'FixedInterval' || slot.PlayMode === 'RandomInterval') this.repeat(slot);
    }
  }

  // As the saver waits: a fixed interval, or whole seconds from the lower
  // bound up to (not including) the upper one, in either order; equal
  // bounds are a fixed interval.
  repeat(slot) {
    const low = Math.min(slot.IntervalMin, slot.IntervalMax);
    const high = Math.max(slot.IntervalMin, slot.IntervalMax);
    const seconds = slot.PlayMode === 'FixedInterval' || low === high ? slot.IntervalMin
      : low + Math.floor(Math.random() * (high - low));
    const timer = setTimeout(() => {
      if (!this.playing) return;
      this.playOnce(slot.wav);
      this.repeat(slot);
    }, Math.max(1, seconds) * 1000);
    this.timers.push(timer);
  }

  stop() {
    this.playing = false;
    this.timers.forEach(clearTimeout);
    this.timers = [];
    for (const source of this.sources) {
      try { source.stop(); } catch { /* already ended */ }
    }
    this.sources = [];
  }
}
