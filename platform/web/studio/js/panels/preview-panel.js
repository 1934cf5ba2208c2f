// The live preview: the engine's own frames, one every 32 ms as the saver
// paces them, on a chosen screen with the savers' Stretch and Proportional
// (by default what the saver shows on a 1920 x 1080 screen with its own
// defaults). The canvas is drawn straight from the engine's memory, only in
// the rows that changed. Any change to the scene starts a new renderer
// before the next frame. It can be seen full screen, and a held button
// shows the still photo.

export const FRAME_INTERVAL_MS = 32;

// The canvas the frames go on: opaque, as every frame is, so that the
// browser shows it without blending; and desynchronized, so that it shows
// the rows put on it from the canvas itself instead of copying the whole
// canvas for every frame (a quarter of the browser's work per frame at
// 1920 x 1080 and at 3840 x 2160).
export const CANVAS_OPTIONS = { alpha: false, desynchronized: true };

// The intervals the status line takes its median over, and how often it
// is written (writing it every frame would cost a layout each time).
const STATUS_WINDOW = 32;
const STATUS_EVERY_MS = 250;
// The intervals kept for a measurement (medianInterval).
const MEASURED_INTERVALS = 4096;

export class PreviewPanel {
  constructor(session) {
    this.session = session;
    this.canvas = document.getElementById('preview-canvas');
    this.context = this.canvas.getContext('2d', CANVAS_OPTIONS);
    this.frameBox = document.getElementById('preview-frame');
    this.size = document.getElementById('preview-size');
    this.stretch = document.getElementById('preview-stretch');
    this.proportional = document.getElementById('preview-proportional');
    this.pauseButton = document.getElementById('preview-pause');
    this.stepButton = document.getElementById('preview-step');
    this.fullButton = document.getElementById('preview-full');
    this.stillButton = document.getElementById('preview-still');
    this.status = document.getElementById('preview-status');
    this.paused = false;
    this.showingStill = false;
    this.renderer = null;
    this.stale = true;
    this.image = null;
    this.resetTiming();
    this.offerThisScreen();
    this.proportional.disabled = !this.stretch.checked;
    this.size.addEventListener('change', () => this.invalidate());
    this.stretch.addEventListener('change', () => {
      this.proportional.disabled = !this.stretch.checked;
      this.invalidate();
    });
    this.proportional.addEventListener('change', () => this.invalidate());
    this.pauseButton.addEventListener('click', () => this.setPaused(!this.paused));
    this.stepButton.addEventListener('click', () => this.drawFrame());
    this.bindFullScreen();
    this.bindStill();
    this.keepClearOfPanels();
    session.addEventListener('change', (event) => event.detail !== 'exported' && this.invalidate());
  }

  // The panel stays at the top of its column while the others scroll under
  // it; a control brought into view (by Tab or a click) lands below it.
  keepClearOfPanels() {
    const panel = document.getElementById('preview-panel');
    const column = panel.parentElement;
    new ResizeObserver(() => { column.style.scrollPaddingTop = `${panel.offsetHeight}px`; }).observe(panel);
  }

  // The screen the page runs on, in device pixels, as one more size.
  offerThisScreen() {
    const { width, height } = thisScreen();
    if (!width || !height || this.size.querySelector(`option[value="${width}x${height}"]`)) return;
    const option = new Option(`This screen (${width} x ${height})`, `${width}x${height}`);
    this.size.add(option, this.size.options[1] ?? null);
  }

  // The screen size the preview renders for.
  options() {
    const value = this.fullScreen ? 'screen' : this.size.value;
    let width, height;
    if (value === 'picture') [width, height] = [this.session.width, this.session.height];
    else if (value === 'screen') ({ width, height } = thisScreen());
    else [width, height] = value.split('x').map(Number);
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
      if (!this.showingStill) this.drawFrame();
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
      this.put(this.renderer.nextOnScreen());
      this.noteInterval();
    } catch (error) {
      this.status.textContent = error.message;
    }
  }

  // Puts the rows of the engine's screen that changed on the canvas, from
  // the engine's memory itself.
  put(frame) {
    if (this.canvas.width !== frame.width || this.canvas.height !== frame.height) {
      this.canvas.width = frame.width;
      this.canvas.height = frame.height;
    }
    const data = this.image?.data;
    if (!data || data.buffer !== frame.pixels.buffer || data.byteOffset !== frame.pixels.byteOffset ||
        this.image.width !== frame.width || this.image.height !== frame.height) {
      this.image = new ImageData(frame.pixels, frame.width, frame.height);
    }
    for (let i = 0; i < frame.rows.length; i += 2) {
      const top = frame.rows[i];
      this.context.putImageData(this.image, 0, 0, 0, top, frame.width, frame.rows[i + 1] - top);
    }
  }

  restart() {
    this.stale = false;
    if (this.renderer) this.renderer.dispose();
    this.renderer = null;
    this.image = null;
    this.renderer = this.session.scene.renderer({ ...this.options(), seed: 1 });
    this.resetTiming();
    this.writeStatus();
  }

  noteInterval() {
    const now = performance.now();
    if (this.lastFrameAt !== undefined) {
      this.intervals.push(now - this.lastFrameAt);
      if (this.intervals.length > MEASURED_INTERVALS) this.intervals.splice(0, this.intervals.length - STATUS_WINDOW);
    }
    this.lastFrameAt = now;
    if (now - this.statusAt >= STATUS_EVERY_MS) this.writeStatus();
  }

  // The frame's true size, how it is fitted, and the median interval of the
  // last frames.
  writeStatus() {
    this.statusAt = performance.now();
    const { width, height, stretch, proportional } = this.options();
    const fitting = stretch ? (proportional ? 'stretched, proportional' : 'stretched') : 'not stretched';
    const recent = this.intervals.slice(-STATUS_WINDOW);
    const pace = recent.length ? `${medianInterval(recent).toFixed(1)} ms a frame` : 'starting';
    this.status.textContent = `${width} x ${height}, ${fitting}, ${pace}`;
  }

  medianInterval() { return medianInterval(this.intervals); }

  // Forgets the intervals so far, for a fresh measurement.
  resetTiming() {
    this.intervals = [];
    this.lastFrameAt = undefined;
    this.statusAt = performance.now();
  }

  // --- full screen: the frames at the screen's own size, as the saver shows
  // them; Escape (or the button again) comes back.

  get fullScreen() { return this.frameBox.classList.contains('full-screen'); }

  bindFullScreen() {
    this.fullButton.addEventListener('click', () => this.setFullScreen(!this.fullScreen));
    window.addEventListener('keydown', (event) => {
      if (event.key === 'Escape' && this.fullScreen) this.setFullScreen(false);
    });
    document.addEventListener('fullscreenchange', () => {
      if (!document.fullscreenElement && this.fullScreen) this.setFullScreen(false);
    });
  }

  setFullScreen(on) {
    if (on === this.fullScreen) return;
    this.frameBox.classList.toggle('full-screen', on);
    this.fullButton.textContent = on ? 'Leave full screen' : 'Full screen';
    if (on && this.frameBox.requestFullscreen) this.frameBox.requestFullscreen().catch(() => {});
    if (!on && document.fullscreenElement) document.exitFullscreen().catch(() => {});
    this.invalidate();
  }

  // --- before and after: the still photo while the button is held.

  bindStill() {
    const show = (event) => { event.preventDefault(); this.showStill(true); };
    const hide = () => this.showStill(false);
    this.stillButton.addEventListener('pointerdown', show);
    for (const type of ['pointerup', 'pointerleave', 'pointercancel']) this.stillButton.addEventListener(type, hide);
    this.stillButton.addEventListener('keydown', (event) => event.key === ' ' && !event.repeat && this.showStill(true));
    this.stillButton.addEventListener('keyup', (event) => event.key === ' ' && this.showStill(false));
  }

  showStill(on) {
    if (on === this.showingStill || !this.session.scene) return;
    this.showingStill = on;
    this.stillButton.classList.toggle('active', on);
    try {
      if (this.stale || !this.renderer) this.restart();
      if (on) {
        this.put(this.renderer.stillOnScreen());
        this.status.textContent = `${this.canvas.width} x ${this.canvas.height}, the photo as it is, without the water`;
      }
      else if (this.renderer.frame > 0) this.put(this.renderer.frameOnScreen());
      else this.drawFrame();
      if (!on) this.writeStatus();
    } catch (error) {
      this.status.textContent = error.message;
    }
  }
}

export function medianInterval(intervals) {
  if (!intervals.length) return 0;
  const sorted = [...intervals].sort((a, b) => a - b);
  return sorted[Math.floor(sorted.length / 2)];
}

// The screen the page runs on, in device pixels.
function thisScreen() {
  const ratio = window.devicePixelRatio || 1;
  return { width: Math.round(window.screen.width * ratio), height: Math.round(window.screen.height * ratio) };
}
