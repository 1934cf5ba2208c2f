// The painting's zoom and pan: where the photo's stage sits in its area and
// at what scale, applied as one CSS transform.

export class PaintView {
  // onChange runs after every change of the view (overlays drawn in screen
  // pixels follow it).
  constructor(area, stage, onChange) {
    this.area = area;
    this.stage = stage;
    this.onChange = onChange;
    this.scale = 1;
    this.x = 0;
    this.y = 0;
  }

  apply() {
    this.stage.style.transform = `translate(${this.x}px, ${this.y}px) scale(${this.scale})`;
    // Zoomed in, every picture pixel shows as a square, so painting is exact.
    this.stage.classList.toggle('pixels', this.scale >= 2);
    document.getElementById('zoom-value').textContent = `${Math.round(this.scale * 100)}%`;
    this.onChange();
  }

  // The whole picture of width x height, centred in the area.
  fit(width, height) {
    if (!width) return;
    const box = this.area.getBoundingClientRect();
    this.scale = Math.min((box.width - 24) / width, (box.height - 24) / height);
    this.x = (box.width - width * this.scale) / 2;
    this.y = (box.height - height * this.scale) / 2;
    this.apply();
  }

  // Zooms by factor, keeping the area's point (sx, sy) where it is.
  zoomAt(factor, sx, sy) {
    const scale = Math.min(32, Math.max(0.02, this.scale * factor));
    const k = scale / this.scale;
    this.x = sx - (sx - this.x) * k;
    this.y = sy - (sy - this.y) * k;
    this.scale = scale;
    this.apply();
  }

  zoomAtCentre(factor) {
    const box = this.area.getBoundingClientRect();
    this.zoomAt(factor, box.width / 2, box.height / 2);
  }

  moveTo(x, y) {
    this.x = x;
    this.y = y;
    this.apply();
  }
}
