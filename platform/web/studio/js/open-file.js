// Turns any file the Open button takes into a scene of the engine: a JPEG
// photo as it is, another picture converted to JPEG, or an existing scene (a
// project file, a scene file with its sounds, a Linux program or a Windows
// .scr) read by the engine.

import { fileKind, jpegSize } from './file-kind.js';
import {
  DEFAULT_JPEG_QUALITY, decodeImage, encodeJpeg, fittedSize, jpegOrientation, limitProblem, pictureLimits, pngSize,
} from './photo.js';

// Files are read whole into memory; beyond these sizes they are refused
// before a byte is read.
export const MAX_FILE_BYTES = 512 * 1024 * 1024;
export const MAX_SOUND_BYTES = 256 * 1024 * 1024;

// null when a file of that many bytes may be read, else why not.
export function fileSizeProblem(name, size, limit = MAX_FILE_BYTES) {
  if (size <= limit) return null;
  const mb = (bytes) => Math.round(bytes / (1024 * 1024));
  return `${name} is ${mb(size)} MB; the studio opens files up to ${mb(limit)} MB`;
}

// Thrown for a photo beyond the engine's limits; the caller may offer to
// open it again with scaleDown.
export class PhotoTooLargeError extends Error {
  constructor(message) {
    super(message);
    this.name = 'PhotoTooLargeError';
    this.canScaleDown = true;
  }
}

// Resolves to { scene, pictureJpeg, fromPhoto }; throws with the engine's or
// the browser's message. Nothing is changed on failure.
export async function openAnything(engine, bytes, name, { quality = DEFAULT_JPEG_QUALITY, scaleDown = false } = {}) {
  const kind = fileKind(bytes);
  if (kind === 'scene') {
    const scene = engine.openFile(bytes, name);
    return { scene, pictureJpeg: scene.pictureJpeg(), fromPhoto: false };
  }
  const limits = pictureLimits(engine);
  // A turned or mirrored photo (EXIF orientation) is decoded upright by the
  // browser below and stored upright.
  if (kind === 'jpeg' && jpegOrientation(bytes) === 1) {
    const size = jpegSize(bytes);
    const problem = size && limitProblem(size.width, size.height, limits);
    if (!problem) return photoScene(engine, bytes);
    if (!scaleDown) throw new PhotoTooLargeError(problem);
    // The engine's decoder scales it as it decodes: the browser could not
    // hold a picture this large at all.
    const scene = engine.newSceneScaledDown(bytes, { quality });
    return { scene, pictureJpeg: scene.pictureJpeg(), fromPhoto: true };
  }
  // A PNG's size is in its header: one too large gets the offer before the
  // browser tries to decode it whole.
  const png = pngSize(bytes);
  const pngProblem = png && limitProblem(png.width, png.height, limits);
  if (pngProblem && !scaleDown) throw new PhotoTooLargeError(pngProblem);
  if (pngProblem) {
    const fitted = fittedSize(png.width, png.height, limits);
    const scaled = await decodeImage(bytes, fitted);
    try {
      return photoScene(engine, await encodeJpeg(scaled, fitted.width, fitted.height, quality));
    } finally {
      scaled.close();
    }
  }
  const bitmap = await decodeImage(bytes);
  try {
    const problem = limitProblem(bitmap.width, bitmap.height, limits);
    if (problem && !scaleDown) throw new PhotoTooLargeError(problem);
    const size = problem ? fittedSize(bitmap.width, bitmap.height, limits) : bitmap;
    return photoScene(engine, await encodeJpeg(bitmap, size.width, size.height, quality));
  } finally {
    bitmap.close();
  }
}

function photoScene(engine, jpeg) {
  return { scene: engine.newScene(jpeg), pictureJpeg: jpeg, fromPhoto: true };
}
