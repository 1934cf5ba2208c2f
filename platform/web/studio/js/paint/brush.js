// A round brush: stamps discs of one region code along a stroke. Code 0 is
// the eraser.

export function stampDisc(mask, width, height, cx, cy, radius, code) {
  const r = Math.max(0.5, radius);
  const top = Math.max(0, Math.floor(cy - r));
  const bottom = Math.min(height - 1, Math.ceil(cy + r));
  for (let y = top; y <= bottom; y++) {
    const dy = y + 0.5 - cy;
    if (Math.abs(dy) > r) continue;
    const half = Math.sqrt(Math.max(0, r * r - dy * dy));
    const left = Math.max(0, Math.ceil(cx - half - 0.5));
    const right = Math.min(width - 1, Math.floor(cx + half - 0.5));
    if (right >= left) mask.fill(code, y * width + left, y * width + right + 1);
  }
}

// Stamps discs from (x0, y0) to (x1, y1) close enough to leave no gaps.
export function strokeLine(mask, width, height, x0, y0, x1, y1, radius, code) {
  const distance = Math.hypot(x1 - x0, y1 - y0);
  const steps = Math.max(1, Math.ceil(distance / Math.max(1, radius / 2)));
  for (let i = 0; i <= steps; i++) {
    const t = i / steps;
    stampDisc(mask, width, height, x0 + (x1 - x0) * t, y0 + (y1 - y0) * t, radius, code);
  }
}
