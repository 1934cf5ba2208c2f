// The live preview: the engine's own frames, one every 32 ms as the saver
// paces them, at a chosen screen size with the savers' Stretch and
// Proportional. Any change to the scene starts a new renderer before the
// next frame.

export const FRAME_INTERVAL_MS = 32;

export class PreviewPanel {
  constructor(session) {
    this.session = session;
    this.canvas = document.getElementById('preview-canvas');
    this.context = this.canvas.getContext('2d');
    this.size = document.getElementById('preview-size');
    this.stretch = document.getElementById('preview-stretch');
    this.proportional = document.getElementById('preview-proportional');
    this.pauseButton = document.getElementById('preview-pause');
    this.stepButton = document.getElementById('preview-step');
    this.status = document.getElementById('preview-status');
    this.paused = false;
    this.renderer = null;
    this.stale = true;
    this.intervals = [];
    this.size.addEventListener('change', () => this.invalidate());
    this.stretch.addEventListener('change', () => {
      this.proportional.disabled = !this.stretch.checked;
      this.invalidate();
    });
    this.proportional.addEventListener('change', () => this.invalidate());
    this.pauseButton.addEventListener('click', () => this.setPaused(!this.paused));
    this.stepButton.addEventListener('click', () => this.drawFrame());
    session.addEventListener('change', (event) => event.detail !== 'exported' && this.invalidate());
  }

  // The screen size the preview renders for.
  options() {
    const value = this.size.value;
    const [width, height] = value === 'picture' ? [this.session.width, this.session.height] : value.split('x').map(Number);
    return { width, height, stretch: this.stretch.checked, proportional: this.stretch.checked && this.proportional.checked };
  }

  invalidate() {
    this.stale = true;
    if (!this.session.scene) return;
    if (this.paused) this.drawFrame();
    else this.start();
  }

  setPaused(paused) {
    this.paused = paused;
    this.pauseButton.textContent = paused ? 'Play' : 'Pause';
    this.stepButton.disabled = !paused;
    if (!paused) this.start();
  }

  start() {
    if (this.timer || this.paused) return;
    this.nextAt = performance.now();
    const tick = () => {
      this.timer = null;
      if (this.paused || !this.session.scene) return;
      this.drawFrame();
      const now = performance.now();
      this.nextAt = Math.max(this.nextAt + FRAME_INTERVAL_MS, now);
      this.timer = setTimeout(tick, this.nextAt - now);
    };
    tick();
  }

  drawFrame() {
    if (!this.session.scene) return;
    try {
      if (this.stale || !this.renderer) this.restart();
      const frame = this.renderer.next();
      if (this.canvas.width !== frame.width || this.canvas.height !== frame.height) {
        this.canvas.width = frame.width;
        this.canvas.height = frame.height;
      }
      this.context.putImageData(new ImageData(frame.pixels, frame.width, frame.height), 0, 0);
      this.noteInterval();
    } catch (error) {
      this.status.textContent = error.message;
    }
  }

  restart() {
    this.stale = false;
    if (this.renderer) this.renderer.dispose();
    this.renderer = null;
    this.renderer = this.session.scene.renderer({ ...this.options(), seed: 1 });
  }

  noteInterval() {
    const now = performance.now();
    if (this.lastFrameAt !== undefined) {
      this.intervals.push(now - this.lastFrameAt);
      if (this.intervals.length > 300) this.intervals.shift();
    }
    this.lastFrameAt = now;
    if (this.intervals.length % 16 === 0 && this.intervals.length) {
      const { width, height } = this.canvas;
      this.status.textContent = `${width} x ${height}, ${medianInterval(this.intervals).toFixed(1)} ms a frame`;
    }
  }

  medianInterval() { return medianInterval(this.intervals); }

  // Forgets the intervals so far, for a fresh measurement.
  resetTiming() {
    this.intervals = [];
    this.lastFrameAt = undefined;
  }
}

export function medianInterval(intervals) {
  if (!intervals.length) return 0;
  const sorted = [...intervals].sort((a, b) => a - b);
  return sorted[Math.floor(sorted.length / 2)];
}
