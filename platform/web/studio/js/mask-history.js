// Undo and redo of the region mask. Each step keeps only the rectangle a
// stroke changed, its codes before and after run-length coded, so a hundred
// steps cost little memory even on a large photo; past a byte budget the
// oldest steps go. A change of the whole scene (a turn of the picture) is a
// step too: the scene's snapshots before and after.

export const HISTORY_DEPTH = 100;
export const HISTORY_BUDGET_BYTES = 256 * 1024 * 1024;

export class MaskHistory {
  constructor(depth = HISTORY_DEPTH, budget = HISTORY_BUDGET_BYTES) {
    this.depth = depth;
    this.budget = budget;
    this.undoSteps = [];
    this.redoSteps = [];
  }

  // The bytes the steps hold.
  get byteSize() {
    let total = 0;
    for (const step of [...this.undoSteps, ...this.redoSteps]) total += stepBytes(step);
    return total;
  }

  clear() {
    this.undoSteps = [];
    this.redoSteps = [];
  }

  get canUndo() { return this.undoSteps.length > 0; }
  get canRedo() { return this.redoSteps.length > 0; }

  // Records the change between two masks of the same size (before, after);
  // returns false when nothing changed.
  record(before, after, width) {
    const box = changedBox(before, after, width);
    if (!box) return false;
    this.push({ box, before: pack(cut(before, width, box)), after: pack(cut(after, width, box)) });
    return true;
  }

  // Records a change of the whole scene: what Session.snapshot() gave
  // before and after it.
  recordScene(before, after) { this.push({ scene: { before, after } }); }

  push(step) {
    this.undoSteps.push(step);
    this.redoSteps = [];
    if (this.undoSteps.length > this.depth) this.undoSteps.shift();
    while (this.undoSteps.length > 1 && this.byteSize > this.budget) this.undoSteps.shift();
  }

  // Both write a mask step into mask in place and return the changed box;
  // a scene step returns { scene } with the snapshot to go back to; null
  // when there is nothing to undo or redo.
  undo(mask, width) { return this.move(this.undoSteps, this.redoSteps, 'before', mask, width); }
  redo(mask, width) { return this.move(this.redoSteps, this.undoSteps, 'after', mask, width); }

  move(from, to, side, mask, width) {
    const step = from.pop();
    if (!step) return null;
    to.push(step);
    if (step.scene) return { scene: step.scene[side] };
    paste(mask, width, step.box, unpack(step[side], step.box.w * step.box.h));
    return step.box;
  }
}

function stepBytes(step) {
  if (!step.scene) return step.before.byteLength + step.after.byteLength;
  const snapshotBytes = (work) => work.project.byteLength + work.sounds.reduce((n, wav) => n + (wav ? wav.byteLength : 0), 0);
  return snapshotBytes(step.scene.before) + snapshotBytes(step.scene.after);
}

function changedBox(before, after, width) {
  let left = width, right = -1, top = -1, bottom = -1;
  const height = before.length / width;
  for (let y = 0; y < height; y++) {
    const row = y * width;
    let first = -1, last = -1;
    for (let x = 0; x < width; x++) {
      if (before[row + x] !== after[row + x]) {
        if (first < 0) first = x;
        last = x;
      }
    }
    if (first < 0) continue;
    if (top < 0) top = y;
    bottom = y;
    left = Math.min(left, first);
    right = Math.max(right, last);
  }
  if (top < 0) return null;
  return { x: left, y: top, w: right - left + 1, h: bottom - top + 1 };
}

function cut(mask, width, box) {
  const out = new Uint8Array(box.w * box.h);
  for (let y = 0; y < box.h; y++) {
    const start = (box.y + y) * width + box.x;
    out.set(mask.subarray(start, start + box.w), y * box.w);
  }
  return out;
}

function paste(mask, width, box, codes) {
  for (let y = 0; y < box.h; y++) {
    mask.set(codes.subarray(y * box.w, (y + 1) * box.w), (box.y + y) * width + box.x);
  }
}

// Runs of equal codes as words of (length << 3 | code); codes are 0..4.
function pack(codes) {
  const runs = [];
  for (let i = 0; i < codes.length;) {
    const code = codes[i];
    let end = i + 1;
    while (end < codes.length && codes[end] === code && end - i < 0x1fffffff) end++;
    runs.push(((end - i) << 3) | code);
    i = end;
  }
  return Uint32Array.from(runs, (word) => word >>> 0);
}

function unpack(runs, length) {
  const codes = new Uint8Array(length);
  let at = 0;
  for (const word of runs) {
    const count = word >>> 3;
    codes.fill(word & 7, at, at + count);
    at += count;
  }
  return codes;
}
