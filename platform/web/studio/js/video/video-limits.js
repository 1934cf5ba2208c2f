// What a video of the scene may be asked for, checked before anything is
// rendered: every frame is rendered by the engine and encoded in this tab,
// so the length and size are bounded to what a few minutes can make.

export const FRAME_MS = 32;
export const VIDEO_LIMITS = Object.freeze({
  maxSeconds: 60,
  maxFrames: (60 * 1000) / FRAME_MS,       // 1875
  maxSide: 3840,
  // Pixels times frames: a minute of 1920 x 1080.
  maxPixelFrames: 1920 * 1080 * ((60 * 1000) / FRAME_MS),
});
export const VIDEO_FORMATS = ['webm', 'mp4'];

function wholeNumber(value, what) {
  if (typeof value !== 'number' || !Number.isInteger(value)) {
    throw new Error(`The video's ${what} must be a whole number, not ${describe(value)}`);
  }
  return value;
}

function describe(value) {
  if (typeof value === 'number') return String(value);
  if (typeof value === 'string') return JSON.stringify(value);
  return value === undefined ? 'nothing' : typeof value;
}

// The frame count of a length in seconds: seconds * 1000 / 32, rounded.
export function framesOfSeconds(seconds) {
  if (typeof seconds !== 'number' || !Number.isFinite(seconds)) {
    throw new Error(`The video's length must be a number of seconds, not ${describe(seconds)}`);
  }
  if (seconds <= 0) throw new Error(`The video's length must be more than 0 seconds, not ${seconds}`);
  if (seconds > VIDEO_LIMITS.maxSeconds) {
    throw new Error(`A video is at most ${VIDEO_LIMITS.maxSeconds} seconds long, not ${seconds}`);
  }
  return Math.max(1, Math.round((seconds * 1000) / FRAME_MS));
}

/**
 * The checked plan of a video: { width, height, frames, loop, format }.
 * frames given wins over seconds; loop (a frame count) rounds the length
 * to whole loops (at least one). Throws with the value's name and range.
 */
export function videoPlan({ width, height, seconds = 4, frames, loop = null, format = 'webm' }) {
  const w = wholeNumber(width, 'width');
  const h = wholeNumber(height, 'height');
  for (const [side, what] of [[w, 'width'], [h, 'height']]) {
    if (side < 2 || side > VIDEO_LIMITS.maxSide) {
      throw new Error(`The video's ${what} must be 2 to ${VIDEO_LIMITS.maxSide} pixels, not ${side}`);
    }
  }
  let count = frames === undefined ? framesOfSeconds(seconds) : wholeNumber(frames, 'frame count');
  if (count < 1 || count > VIDEO_LIMITS.maxFrames) {
    throw new Error(`A video has 1 to ${VIDEO_LIMITS.maxFrames} frames (${VIDEO_LIMITS.maxSeconds} s), not ${count}`);
  }
  let loopFrames = null;
  if (loop !== null && loop !== undefined && loop !== false) {
    loopFrames = wholeNumber(loop, 'loop');
    if (loopFrames < 1 || loopFrames > VIDEO_LIMITS.maxFrames) {
      throw new Error(`The video's loop must be 1 to ${VIDEO_LIMITS.maxFrames} frames, not ${loopFrames}`);
    }
    count = Math.max(1, Math.round(count / loopFrames)) * loopFrames;
    if (count > VIDEO_LIMITS.maxFrames) count -= loopFrames;
  }
  if (w * h * count > VIDEO_LIMITS.maxPixelFrames) {
    const seconds = ((count * FRAME_MS) / 1000).toFixed(2).replace(/\.?0+$/, '');
    throw new Error(`A video of ${seconds} s at ${w} x ${h} is too large to make here: ` +
      `at most a minute at 1920 x 1080 (or longer at a smaller size)`);
  }
  if (!VIDEO_FORMATS.includes(format)) {
    throw new Error(`The video's format must be one of ${VIDEO_FORMATS.map((f) => `"${f}"`).join(', ')}, not ${describe(format)}`);
  }
  if (format === 'mp4' && (w % 2 || h % 2)) {
    throw new Error(`An MP4 video needs an even width and height, not ${w} x ${h}`);
  }
  return { width: w, height: h, frames: count, loop: loopFrames, format };
}
