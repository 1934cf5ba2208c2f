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
  // Each pixel is pushed at most once (it is marked when pushed), so a
  // stack of one slot per pixel never overflows and nothing grows.
  const stack = new Int32Array(width * height);
  let top = 0;
  const visit = (n) => {
    if (seen[n]) return;
    seen[n] = 1;
    if (similar(n)) stack[top++] = n;
  };
  stack[top++] = y * width + x;
  seen[y * width + x] = 1;
  let filled = 0;
  while (top > 0) {
    const i = stack[--top];
    mask[i] = code;
    filled++;
    const px = i % width;
    if (px > 0) visit(i - 1);
    if (px < width - 1) visit(i + 1);
    if (i >= width) visit(i - width);
    if (i + width < width * height) visit(i + width);
  }
  return filled;
}
