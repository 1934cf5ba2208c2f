// A video of the scene as the saver shows it, made frame by frame: every
// frame of the engine's frame sequence gets its own timestamp (k x 32 ms),
// so a video of N seconds lasts N seconds however fast this machine
// renders and encodes. The sound track is the engine's own mix of the
// scene's sounds over the same frames. Encoding is WebCodecs' (VP9 or VP8
// and Opus for WebM, H.264 and Opus for MP4) through Mediabunny, which
// also writes the container.

import { FRAME_MS, videoPlan } from './video-limits.js';

// Mediabunny (three quarters of a megabyte) is loaded with the first video,
// not with the page.
const muxerUrl = new URL('../../vendor/mediabunny.mjs', import.meta.url).href;
let muxer = null;
function loadMuxer() {
  muxer ??= import(muxerUrl).catch((error) => {
    muxer = null;
    throw new Error(`The video writer is missing (${muxerUrl}): build the site with scripts/build-wasm (${error.message})`);
  });
  return muxer;
}

const VIDEO_CODECS = { webm: ['vp9', 'vp8'], mp4: ['avc'] };
const MIME_TYPES = { webm: 'video/webm', mp4: 'video/mp4' };

export function videoMimeType(format) { return MIME_TYPES[format] ?? 'application/octet-stream'; }

// Whether the scene has a sound the saver would play: a used slot before
// the first empty one, with its WAV.
export function hasSounds(scene) {
  for (const slot of scene.sounds()) {
    if (!slot.FileName) return false;
    if (slot.hasWav) return true;
  }
  return false;
}

// Lets the page draw and take input between frames (a timer would be
// slowed to once a second while the tab is in the background).
function nextTurn() {
  if (globalThis.scheduler?.yield) return globalThis.scheduler.yield();
  return new Promise((resolve) => {
    const channel = new MessageChannel();
    channel.port1.onmessage = () => resolve();
    channel.port2.postMessage(null);
  });
}

async function firstEncodable({ canEncodeVideo }, codecs, what, options) {
  for (const codec of codecs) {
    if (await canEncodeVideo(codec, options)) return codec;
  }
  throw new Error(`This browser cannot encode ${what} video at ${options.width} x ${options.height}`);
}

function stopped() { return new Error('The video was stopped'); }

/**
 * Makes the video; resolves to { bytes: Uint8Array, frames, seconds, format, sound }.
 * options: { width, height, stretch, proportional, seed = 1, speed = 100, seconds = 4 | frames,
 *            loop: frame count or null, format: 'webm' | 'mp4', sound = true,
 *            onProgress({ frame, frames }), signal: AbortSignal }
 * With a loop the length is whole loops and the video starts after one
 * loop, once the water where regions meet has settled into its cycle.
 */
export async function makeVideo(scene, options) {
  const { stretch = false, proportional = false, seed = 1, speed = 100, sound = true, onProgress, signal } = options;
  const plan = videoPlan(options);
  if (typeof VideoEncoder === 'undefined') throw new Error('This browser cannot encode video (no WebCodecs)');
  if (signal?.aborted) throw stopped();
  const withSound = Boolean(sound) && hasSounds(scene);
  const settle = plan.loop ?? 0;
  const mediabunny = await loadMuxer();
  const {
    AudioSample, AudioSampleSource, BufferTarget, Mp4OutputFormat, Output, QUALITY_HIGH, VideoSample,
    VideoSampleSource, WebMOutputFormat, canEncodeAudio,
  } = mediabunny;
  const renderer = scene.renderer({ width: plan.width, height: plan.height, stretch, proportional, seed, speed });
  let output = null;
  try {
    const videoCodec = await firstEncodable(mediabunny, VIDEO_CODECS[plan.format], plan.format.toUpperCase(),
      { width: plan.width, height: plan.height });
    output = new Output({
      format: plan.format === 'mp4' ? new Mp4OutputFormat({ fastStart: 'in-memory' }) : new WebMOutputFormat(),
      target: new BufferTarget(),
    });
    const video = new VideoSampleSource({ codec: videoCodec, bitrate: QUALITY_HIGH, keyFrameInterval: 2 });
    output.addVideoTrack(video, { frameRate: 1000 / FRAME_MS });
    let audio = null;
    if (withSound) {
      if (!(await canEncodeAudio('opus'))) throw new Error('This browser cannot encode the sound track (no Opus)');
      audio = new AudioSampleSource({ codec: 'opus', bitrate: QUALITY_HIGH });
      output.addAudioTrack(audio);
    }
    await output.start();

    if (audio) {
      const track = scene.soundTrack({ frames: settle + plan.frames, seed });
      const skip = Math.floor((settle * FRAME_MS * track.sampleRate) / 1000) * track.channels;
      const sample = new AudioSample({
        data: track.samples.subarray(skip), format: 's16', numberOfChannels: track.channels,
        sampleRate: track.sampleRate, timestamp: 0,
      });
      await audio.add(sample);
      sample.close();
      audio.close();
    }

    if (settle) renderer.skip(settle);
    for (let k = 0; k < plan.frames; ++k) {
      if (signal?.aborted) throw stopped();
      const frame = renderer.next();
      const sample = new VideoSample(frame.pixels, {
        format: 'RGBA', codedWidth: frame.width, codedHeight: frame.height,
        timestamp: (k * FRAME_MS) / 1000, duration: FRAME_MS / 1000,
      });
      await video.add(sample);
      sample.close();
      onProgress?.({ frame: k + 1, frames: plan.frames });
      await nextTurn();
    }
    video.close();
    await output.finalize();
    const bytes = new Uint8Array(output.target.buffer);
    output = null;
    return { bytes, frames: plan.frames, seconds: (plan.frames * FRAME_MS) / 1000, format: plan.format, sound: withSound };
  } finally {
    renderer.dispose();
    if (output && output.state !== 'finalized' && output.state !== 'canceled') await output.cancel().catch(() => {});
  }
}
