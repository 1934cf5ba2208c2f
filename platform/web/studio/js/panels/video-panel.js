// The Video panel: the length, the seamless loop to round it to, the
// format and the sound; making the video shows its progress and can be
// stopped. The video is of the preview at the preview's size.

import { baseName, download } from '../exports.js';
import { hideMessage, showError, showMessage } from '../messages.js';
import { FRAME_MS, VIDEO_LIMITS, videoPlan } from '../video/video-limits.js';
import { hasSounds, makeVideo, videoMimeType } from '../video/video-maker.js';

const seconds = (frames) => `${((frames * FRAME_MS) / 1000).toFixed(2).replace(/\.?0+$/, '')} s`;

export class VideoPanel {
  constructor(studio) {
    this.studio = studio;
    this.element = document.getElementById('video-panel');
    this.seconds = document.getElementById('video-length');
    this.format = document.getElementById('video-format');
    this.loop = document.getElementById('video-loop');
    this.sound = document.getElementById('video-sound');
    this.summary = document.getElementById('video-summary');
    this.make = document.getElementById('video-make');
    this.stop = document.getElementById('video-stop');
    this.progress = document.getElementById('video-progress');
    this.seconds.max = String(VIDEO_LIMITS.maxSeconds);
    this.controller = null;
    this.loopsStale = true;
    for (const input of [this.seconds, this.format, this.loop, this.sound]) {
      input.addEventListener('input', () => this.refresh());
      input.addEventListener('change', () => this.refresh());
    }
    this.make.addEventListener('click', () => this.run());
    this.stop.addEventListener('click', () => this.controller?.abort());
    this.element.addEventListener('toggle', () => this.refresh());
    studio.session.addEventListener('change', () => {
      this.loopsStale = true;
      clearTimeout(this.loopTimer);
      this.loopTimer = setTimeout(() => this.refresh(), 300);
    });
    document.getElementById('preview-size')?.addEventListener('change', () => this.refresh());
    this.refresh();
  }

  get scene() { return this.studio.session.scene; }

  // The loop choices of the scene's waves: the exact loop when it fits a
  // video, then the three closest lengths of at least a second.
  fillLoops() {
    const chosen = this.loop.value;
    const options = [new Option('None: the length as given', '')];
    const weather = this.scene.weather().Kind !== 0;
    const loops = this.scene.seamlessLoops({ shortest: Math.ceil(1000 / FRAME_MS), longest: VIDEO_LIMITS.maxFrames, count: 12 });
    const exact = loops.exact;
    if (exact !== null && exact <= VIDEO_LIMITS.maxFrames) {
      options.push(new Option(`Seamless: every ${exact} frames (${seconds(exact)})`, String(exact)));
    }
    // Whole multiples of the exact loop are the same choice; the others come close.
    const close = loops.close.filter((choice) => choice.errorDegrees > 0).slice(0, 3);
    for (const choice of close) {
      options.push(new Option(`Close: ${choice.frames} frames (${seconds(choice.frames)}), ` +
        `${choice.errorDegrees}° from the start`, String(choice.frames)));
    }
    this.loop.replaceChildren(...options);
    if ([...this.loop.options].some((option) => option.value === chosen)) this.loop.value = chosen;
    this.loopNote = exact === null || exact > VIDEO_LIMITS.maxFrames
      ? `The waves return to their start only after ${exact === null ? 'too many frames' : `${exact} frames (${seconds(exact)})`}.` : '';
    if (weather) this.loopNote += ' Snow and rain never repeat: they jump where the video starts again.';
    this.loopsStale = false;
  }

  options() {
    const preview = this.studio.panels.preview.options();
    return {
      ...preview, seconds: Number(this.seconds.value), format: this.format.value,
      loop: this.loop.value ? Number(this.loop.value) : null, sound: this.sound.checked,
    };
  }

  refresh() {
    const scene = this.scene;
    this.make.disabled = !scene || Boolean(this.controller);
    if (!scene || !this.element.open) return;
    try {
      if (this.loopsStale) this.fillLoops();
    } catch (error) {
      this.loopNote = error.message;
    }
    const sounds = hasSounds(scene);
    this.sound.disabled = !sounds;
    let text;
    try {
      const plan = videoPlan(this.options());
      const withSound = sounds && this.sound.checked ? 'with the scene\'s sounds' : 'without sound';
      text = `${plan.frames} frames (${seconds(plan.frames)}) at ${plan.width} x ${plan.height}, the preview's size, ${withSound}.`;
      if (plan.loop) {
        const loops = plan.frames / plan.loop;
        text += ` ${loops} ${loops === 1 ? 'loop' : 'loops'} of ${plan.loop} frames.`;
      }
    } catch (error) {
      text = error.message;
      this.make.disabled = true;
    }
    this.summary.textContent = `${text} ${this.loopNote ?? ''}`.trim();
  }

  async run() {
    if (this.controller) return;
    this.controller = new AbortController();
    this.make.disabled = true;
    this.stop.hidden = false;
    this.progress.hidden = false;
    this.progress.value = 0;
    const options = this.options();
    try {
      const video = await makeVideo(this.scene, {
        ...options, signal: this.controller.signal,
        onProgress: ({ frame, frames }) => {
          this.progress.value = frame / frames;
          this.make.textContent = `Frame ${frame} of ${frames}…`;
        },
      });
      const base = baseName(this.scene.title, this.studio.session.name);
      download(video.bytes, `${base}.${video.format}`, videoMimeType(video.format));
      hideMessage();
      showMessage(`Exported: a video of ${seconds(video.frames)} (${video.frames} frames${video.sound ? ', with sound' : ''}). Look in your downloads.`, { notice: true });
    } catch (error) {
      if (this.controller.signal.aborted) showMessage('The video was stopped; nothing was saved.', { notice: true });
      else showError(error, 'The video could not be made');
    } finally {
      this.controller = null;
      this.make.textContent = 'Make the video';
      this.stop.hidden = true;
      this.progress.hidden = true;
      this.refresh();
    }
  }
}
