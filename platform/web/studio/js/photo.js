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

// Draws the bitmap at the given size and encodes it as JPEG.
export async function encodeJpeg(bitmap, width, height, quality = DEFAULT_JPEG_QUALITY) {
  const canvas = new OffscreenCanvas(width, height);
  const context = canvas.getContext('2d');
  context.imageSmoothingQuality = 'high';
  context.drawImage(bitmap, 0, 0, width, height);
  const blob = await canvas.convertToBlob({ type: 'image/jpeg', quality: quality / 100 });
  return new Uint8Array(await blob.arrayBuffer());
}
