// Photos: the engine's size limits, and converting a picture the browser
// decodes into a JPEG (optionally scaled to fit the limits).

export const DEFAULT_JPEG_QUALITY = 92;

// The engine's limits, with the core's own values where the engine leaves
// one out.
export function pictureLimits(engine) {
  const limits = (engine && engine.limits) || {};
  return {
    maxSide: limits.maxSide || limits.maxWidth || 16384,
    maxPixels: limits.maxPixels || 64 * 1024 * 1024,
  };
}

// null when the size fits, else the message that says why not.
export function limitProblem(width, height, limits) {
  if (width > limits.maxSide || height > limits.maxSide) {
    return `This photo is ${width} x ${height} pixels; the saver takes at most ${limits.maxSide} pixels on a side.`;
  }
  if (width * height > limits.maxPixels) {
    const mp = (limits.maxPixels / 1e6).toFixed(1);
    return `This photo is ${width} x ${height} pixels; the saver takes at most ${mp} million pixels.`;
  }
  return null;
}

// The largest size of the same shape within the limits.
export function fittedSize(width, height, limits) {
  const scale = Math.min(1, limits.maxSide / width, limits.maxSide / height, Math.sqrt(limits.maxPixels / (width * height)));
  let w = Math.max(1, Math.min(limits.maxSide, Math.round(width * scale)));
  let h = Math.max(1, Math.min(limits.maxSide, Math.round(height * scale)));
  while (w * h > limits.maxPixels) {
    if (w >= h) w--;
    else h--;
  }
  return { width: w, height: h };
}

// size: decode straight to that size, so a huge photo never lies in memory whole.
export async function decodeImage(bytes, size = null) {
  try {
    const blob = new Blob([bytes]);
    if (!size) return await createImageBitmap(blob);
    return await createImageBitmap(blob, { resizeWidth: size.width, resizeHeight: size.height, resizeQuality: 'high' });
  } catch {
    throw new Error('The browser cannot read this file as a picture.');
  }
}

// RGBA bytes of width x height as JPEG.
export async function encodeRgbaJpeg(rgba, width, height, quality = DEFAULT_JPEG_QUALITY) {
  const canvas = new OffscreenCanvas(width, height);
  canvas.getContext('2d').putImageData(new ImageData(rgba, width, height), 0, 0);
  const blob = await canvas.convertToBlob({ type: 'image/jpeg', quality: quality / 100 });
  return new Uint8Array(await blob.arrayBuffer());
}

// The size in a PNG's header (its IHDR chunk), or null for another file.
export function pngSize(bytes) {
  const signature = [0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a];
  if (bytes.length < 24 || signature.some((byte, i) => bytes[i] !== byte)) return null;
  const view = new DataView(bytes.buffer, bytes.byteOffset, bytes.byteLength);
  return { width: view.getUint32(16), height: view.getUint32(20) };
}

// The EXIF orientation of a JPEG (1 upright, 2 to 8 mirrored or turned, as
// a camera or phone records how it was held); 1 when it has none.
export function jpegOrientation(bytes) {
  let at = 2;
  while (at + 4 <= bytes.length && bytes[at] === 0xff) {
    const marker = bytes[at + 1];
    const length = (bytes[at + 2] << 8) | bytes[at + 3];
    if (marker === 0xda || marker === 0xd9 || length < 2) break;
    if (marker === 0xe1) {
      const found = exifOrientation(bytes.subarray(at + 4, Math.min(bytes.length, at + 2 + length)));
      if (found) return found;
    }
    at += 2 + length;
  }
  return 1;
}

// The orientation tag of an APP1 segment's body ("Exif\0\0", then TIFF), or 0.
function exifOrientation(body) {
  const header = [0x45, 0x78, 0x69, 0x66, 0, 0];
  if (body.length < 14 || header.some((byte, i) => body[i] !== byte)) return 0;
  const tiff = body.subarray(6);
  const little = tiff[0] === 0x49 && tiff[1] === 0x49;
  if (!little && !(tiff[0] === 0x4d && tiff[1] === 0x4d)) return 0;
  const view = new DataView(tiff.buffer, tiff.byteOffset, tiff.byteLength);
  const ifd = view.getUint32(4, little);
  if (ifd + 2 > tiff.length) return 0;
  const count = view.getUint16(ifd, little);
  for (let i = 0; i < count; i++) {
    const entry = ifd + 2 + 12 * i;
    if (entry + 12 > tiff.length) return 0;
    if (view.getUint16(entry, little) === 0x0112) {
      const value = view.getUint16(entry + 8, little);
      return value >= 1 && value <= 8 ? value : 0;
    }
  }
  return 0;
}

// Draws the bitmap at the given size and encodes it as JPEG.
export async function encodeJpeg(bitmap, width, height, quality = DEFAULT_JPEG_QUALITY) {
  const canvas = new OffscreenCanvas(width, height);
  const context = canvas.getContext('2d');
  context.imageSmoothingQuality = 'high';
  context.drawImage(bitmap, 0, 0, width, height);
  const blob = await canvas.convertToBlob({ type: 'image/jpeg', quality: quality / 100 });
  return new Uint8Array(await blob.arrayBuffer());
}
