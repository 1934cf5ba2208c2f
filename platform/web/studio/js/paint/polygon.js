// Fills a polygon with a region code, sampling each pixel at its centre
// (even-odd rule; a centre on the left or top edge is inside, on the right
// or bottom edge outside), so a polygon with corners on pixel edges covers
// exactly the pixels inside it.

export function fillPolygon(mask, width, height, points, code) {
  if (points.length < 3) return;
  const ys = points.map((p) => p[1]);
  const top = Math.max(0, Math.floor(Math.min(...ys)));
  const bottom = Math.min(height - 1, Math.ceil(Math.max(...ys)));
  for (let y = top; y <= bottom; y++) {
    const sy = y + 0.5;
    const crossings = [];
    for (let i = 0; i < points.length; i++) {
      const [ax, ay] = points[i];
      const [bx, by] = points[(i + 1) % points.length];
      if ((ay <= sy) === (by <= sy)) continue;
      crossings.push(ax + ((sy - ay) / (by - ay)) * (bx - ax));
    }
    crossings.sort((a, b) => a - b);
    for (let k = 0; k + 1 < crossings.length; k += 2) {
      const left = Math.max(0, Math.ceil(crossings[k] - 0.5));
      const right = Math.min(width - 1, Math.ceil(crossings[k + 1] - 0.5) - 1);
      if (right >= left) mask.fill(code, y * width + left, y * width + right + 1);
    }
  }
}
