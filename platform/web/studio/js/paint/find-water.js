// Water found from a tap: the engine's own finder (the C++ that
// `qxscene find-water` runs, so that both find the same pixels) gives the
// water connected to the tap; it goes into a region, or out of it, as one
// undo step.

// Whole picture pixels of a tap; the engine names a tap outside the photo.
function tapOf(point, what) {
  if (!Array.isArray(point) || point.length !== 2 || !point.every(Number.isFinite)) {
    throw new Error(`${what} must be [x, y] in picture pixels`);
  }
  return [Math.floor(point[0]), Math.floor(point[1])];
}

// Gives every pixel of the water found at (x, y) the code (0: land again);
// with onlyFrom, only the found pixels that carry that code change.
// notWater: taps where the water should stop. Returns the pixels changed.
export function applyFoundWater(session, code, x, y, { notWater = [], onlyFrom = null } = {}) {
  const tap = tapOf([x, y], 'The tap');
  if (!Array.isArray(notWater)) throw new Error('not must be a list of [x, y] taps');
  const stops = notWater.map((point) => tapOf(point, 'A "not water" tap'));
  const found = session.scene.findWater([tap], stops);
  const before = session.beginStroke();
  const mask = session.mask;
  let changed = 0;
  for (let i = 0; i < found.length; i++) {
    if (!found[i] || mask[i] === code || (onlyFrom !== null && mask[i] !== onlyFrom)) continue;
    mask[i] = code;
    changed++;
  }
  session.endStroke(before);
  return changed;
}
