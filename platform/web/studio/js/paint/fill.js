// Fill by colour similarity: from a clicked pixel, every pixel connected to
// it (4-neighbourhood) whose colour lies within the tolerance of the clicked
// pixel's colour takes the region code.

// tolerance 0..255: the largest difference allowed in any of red, green, blue.
export function fillSimilar(mask, picture, width, height, x, y, tolerance, code) {
  x = Math.floor(x);
  y = Math.floor(y);
  if (x < 0 || y < 0 || x >= width || y >= height) return 0;
  const seen = new Uint8Array(width * height);
  const start = (y * width + x) * 4;
  const r0 = picture[start], g0 = picture[start + 1], b0 = picture[start + 2];
  const similar = (i) => {
    const p = i * 4;
    return Math.abs(picture[p] - r0) <= tolerance && Math.abs(picture[p + 1] - g0) <= tolerance &&
      Math.abs(picture[p + 2] - b0) <= tolerance;
  };
  const stack = [y * width + x];
  seen[y * width + x] = 1;
  let filled = 0;
  while (stack.length) {
    const i = stack.pop();
    mask[i] = code;
    filled++;
    const px = i % width;
    const neighbours = [px > 0 ? i - 1 : -1, px < width - 1 ? i + 1 : -1, i - width, i + width];
    for (const n of neighbours) {
      if (n < 0 || n >= width * height || seen[n]) continue;
      seen[n] = 1;
      if (similar(n)) stack.push(n);
    }
  }
  return filled;
}
