// Painting the water over the photo: the region to paint, brush, eraser,
// fill by colour similarity, polygon, zoom and pan, and the overlay that
// shows the mask in the regions' colours. What is painted is the session's
// mask, the very codes the engine reads.

import { strokeLine } from '../paint/brush.js';
import { fillSimilar } from '../paint/fill.js';
import { applyFoundWater } from '../paint/find-water.js';
import { showError } from '../messages.js';
import { fillPolygon } from '../paint/polygon.js';
import { REGION_COLORS, regionName, swatch } from '../regions.js';
import { PaintView } from './paint-view.js';

const CLOSE_DISTANCE = 10; // screen pixels from the first corner that close a polygon

// The overlay's RGBA words per region code (0, land, clear), and the most
// pixels one strip of it takes.
const MASK_WORDS = Uint32Array.from([[0, 0, 0, 0], ...REGION_COLORS.map(([r, g, b]) => [r, g, b, 255])],
  ([r, g, b, a]) => (r | (g << 8) | (b << 16) | (a << 24)) >>> 0);
const MASK_STRIP_PIXELS = 1 << 20;
const MAX_OVERLAY_PIXELS = 16 * 1024 * 1024;

// One key per tool, as the buttons' titles say; 1 to 4 pick the region.
const TOOL_KEYS = { b: 'brush', e: 'eraser', f: 'fill', p: 'polygon', m: 'pan', w: 'water' };

const TOOL_HINTS = {
  brush: 'Drag to paint. Scroll to zoom; drag with the middle button to move.',
  eraser: 'Drag to turn water back into land.',
  fill: 'Click to fill the area of similar colour (see Fill tolerance).',
  water: 'Tap the water to add it to the region; Shift+tap (or "Not water") takes an area out.',
  polygon: 'Click the corners; click the first corner again, double-click or press Enter to fill. Esc cancels.',
  pan: 'Drag to move the picture. Scroll to zoom.',
};

export class PaintPanel {
  constructor(session) {
    this.session = session;
    this.region = 0;
    this.tool = 'brush';
    this.polygon = [];
    this.area = document.getElementById('canvas-area');
    this.stage = document.getElementById('stage');
    this.photoImage = document.getElementById('photo-image');
    this.maskCanvas = document.getElementById('mask-canvas');
    this.polygonLayer = document.getElementById('polygon-layer');
    this.view = new PaintView(this.area, this.stage, () => this.drawPolygon());
    this.buildControls();
    this.bindPointer();
    session.addEventListener('change', (event) => this.onChange(event.detail));
  }

  get brushRadius() { return Number(document.getElementById('brush-size').value) / 2; }
  get tolerance() { return Number(document.getElementById('tolerance').value); }

  buildControls() {
    const holder = document.getElementById('region-buttons');
    for (let r = 0; r < REGION_COLORS.length; r++) {
      const button = document.createElement('button');
      button.className = 'region';
      button.dataset.region = String(r);
      button.append(swatch(r), regionName(r));
      button.addEventListener('click', () => this.selectRegion(r));
      holder.append(button);
    }
    this.selectRegion(0);
    document.getElementById('tool-buttons').addEventListener('click', (event) => {
      const tool = event.target.closest('[data-tool]');
      if (tool) this.selectTool(tool.dataset.tool);
    });
    this.selectTool('brush');
    bindOutput('brush-size', 'brush-size-value');
    bindOutput('tolerance', 'tolerance-value');
    bindOutput('mask-opacity', 'opacity-value', (value) => { this.maskCanvas.style.opacity = String(value / 100); });
    document.getElementById('zoom-in').addEventListener('click', () => this.view.zoomAtCentre(1.25));
    document.getElementById('zoom-out').addEventListener('click', () => this.view.zoomAtCentre(0.8));
    document.getElementById('zoom-fit').addEventListener('click', () => this.fitPicture());
    window.addEventListener('resize', () => this.session.scene && this.fitPicture());
  }

  selectRegion(region) {
    this.region = region;
    for (const button of document.querySelectorAll('#region-buttons .region')) {
      button.classList.toggle('active', Number(button.dataset.region) === region);
    }
    this.dispatchRegion();
  }

  dispatchRegion() {
    document.dispatchEvent(new CustomEvent('studio-region', { detail: this.region }));
  }

  selectTool(tool) {
    this.tool = tool;
    this.cancelPolygon();
    for (const button of document.querySelectorAll('#tool-buttons .tool')) {
      button.classList.toggle('active', button.dataset.tool === tool);
    }
    this.area.className = `canvas-area tool-${tool}`;
    if (this.session.scene) document.getElementById('canvas-hint').textContent = TOOL_HINTS[tool];
  }

  onChange(what) {
    if (what === 'scene') this.showScene();
    else if (what === 'mask') this.drawMask();
  }

  // The photo is shown from its JPEG, which the browser decodes at the
  // size it is seen; the overlay has at most MAX_OVERLAY_PIXELS, stretched
  // over the photo, so a large photo costs the page little memory.
  showScene() {
    const { width, height } = this.session;
    this.maskScale = Math.min(1, Math.sqrt(MAX_OVERLAY_PIXELS / (width * height)));
    this.maskCanvas.width = Math.max(1, Math.round(width * this.maskScale));
    this.maskCanvas.height = Math.max(1, Math.round(height * this.maskScale));
    for (const element of [this.photoImage, this.maskCanvas]) {
      element.style.width = `${width}px`;
      element.style.height = `${height}px`;
    }
    this.polygonLayer.setAttribute('width', width);
    this.polygonLayer.setAttribute('height', height);
    this.polygonLayer.setAttribute('viewBox', `0 0 ${width} ${height}`);
    if (this.photoUrl) URL.revokeObjectURL(this.photoUrl);
    this.photoUrl = URL.createObjectURL(new Blob([this.session.pictureJpeg], { type: 'image/jpeg' }));
    this.photoImage.src = this.photoUrl;
    const shown = this.photoUrl;
    this.photoImage.decode().then(() => {
      if (shown === this.photoUrl) performance.mark('studio-photo-painted');
    }, () => {});
    document.getElementById('drop-hint').hidden = true;
    this.stage.hidden = false;
    document.getElementById('canvas-hint').textContent = TOOL_HINTS[this.tool];
    this.cancelPolygon();
    this.drawMask();
    this.fitPicture();
  }

  // Colours the overlay from the mask, within a box of picture pixels, in
  // strips of a bounded size.
  drawMask(box = { x: 0, y: 0, w: this.session.width, h: this.session.height }) {
    const { width, height, mask } = this.session;
    const scale = this.maskScale;
    const columns = this.maskCanvas.width, rows = this.maskCanvas.height;
    const x0 = Math.max(0, Math.floor(box.x * scale)), y0 = Math.max(0, Math.floor(box.y * scale));
    const x1 = Math.min(columns, Math.ceil((box.x + box.w) * scale)), y1 = Math.min(rows, Math.ceil((box.y + box.h) * scale));
    if (x1 <= x0 || y1 <= y0) return;
    // The picture column of each overlay column (the nearest).
    const w = x1 - x0;
    const source = new Int32Array(w);
    for (let x = 0; x < w; x++) source[x] = Math.min(width - 1, Math.floor((x0 + x + 0.5) / scale));
    const context = this.maskCanvas.getContext('2d');
    const stripRows = Math.max(1, Math.floor(MASK_STRIP_PIXELS / w));
    for (let top = y0; top < y1; top += stripRows) {
      const bottom = Math.min(y1, top + stripRows);
      const image = new ImageData(w, bottom - top);
      const words = new Uint32Array(image.data.buffer);
      for (let y = top; y < bottom; y++) {
        const from = Math.min(height - 1, Math.floor((y + 0.5) / scale)) * width;
        const to = (y - top) * w;
        for (let x = 0; x < w; x++) words[to + x] = MASK_WORDS[mask[from + source[x]]];
      }
      context.putImageData(image, x0, top);
    }
  }

  fitPicture() { this.view.fit(this.session.width, this.session.height); }

  // Picture coordinates of a pointer event.
  toPicture(event) {
    const rect = this.maskCanvas.getBoundingClientRect();
    return [
      ((event.clientX - rect.left) / rect.width) * this.session.width,
      ((event.clientY - rect.top) / rect.height) * this.session.height,
    ];
  }

  // --- pointer ---

  bindPointer() {
    this.area.addEventListener('pointerdown', (event) => this.pointerDown(event));
    this.area.addEventListener('pointermove', (event) => this.pointerMove(event));
    this.area.addEventListener('pointerup', (event) => this.pointerUp(event));
    this.area.addEventListener('pointercancel', (event) => this.pointerUp(event));
    this.area.addEventListener('pointerleave', () => this.brushOutline?.setAttribute('visibility', 'hidden'));
    this.area.addEventListener('dblclick', () => this.tool === 'polygon' && this.closePolygon());
    this.area.addEventListener('wheel', (event) => {
      if (!this.session.scene) return;
      event.preventDefault();
      const box = this.area.getBoundingClientRect();
      this.view.zoomAt(event.deltaY < 0 ? 1.15 : 1 / 1.15, event.clientX - box.left, event.clientY - box.top);
    }, { passive: false });
    window.addEventListener('keydown', (event) => {
      if (isTyping(event) || event.ctrlKey || event.metaKey || event.altKey) return;
      if (this.tool === 'polygon' && event.key === 'Escape') return this.cancelPolygon();
      if (this.tool === 'polygon' && event.key === 'Enter') return this.closePolygon();
      const key = event.key.toLowerCase();
      if (TOOL_KEYS[key]) this.selectTool(TOOL_KEYS[key]);
      else if (key >= '1' && key <= '4') this.selectRegion(Number(key) - 1);
    });
  }

  pointerDown(event) {
    if (!this.session.scene) return;
    if (event.button === 1 || this.tool === 'pan') {
      this.drag = { kind: 'pan', sx: event.clientX, sy: event.clientY, x: this.view.x, y: this.view.y };
      this.area.classList.add('panning');
      this.area.setPointerCapture(event.pointerId);
      return;
    }
    if (event.button !== 0) return;
    const [x, y] = this.toPicture(event);
    if (this.tool === 'fill') return this.fillAt(x, y);
    if (this.tool === 'water') return this.tapWater(x, y, event.shiftKey || document.getElementById('not-water').checked);
    if (this.tool === 'polygon') return this.addPolygonPoint(x, y, event);
    const code = this.tool === 'eraser' ? 0 : this.region + 1;
    this.drag = { kind: 'stroke', before: this.session.beginStroke(), code, last: [x, y] };
    this.area.setPointerCapture(event.pointerId);
    this.strokeTo(x, y);
  }

  pointerMove(event) {
    if (this.session.scene) this.showCursor(event);
    if (!this.drag) return;
    if (this.drag.kind === 'pan') {
      this.view.moveTo(this.drag.x + event.clientX - this.drag.sx, this.drag.y + event.clientY - this.drag.sy);
      return;
    }
    const events = event.getCoalescedEvents ? event.getCoalescedEvents() : [event];
    for (const e of events.length ? events : [event]) this.strokeTo(...this.toPicture(e));
  }

  strokeTo(x, y) {
    const { width, height, mask } = this.session;
    const [lx, ly] = this.drag.last;
    const r = this.brushRadius;
    strokeLine(mask, width, height, lx, ly, x, y, r, this.drag.code);
    this.drawMask({ x: Math.min(lx, x) - r - 1, y: Math.min(ly, y) - r - 1,
      w: Math.abs(x - lx) + 2 * r + 3, h: Math.abs(y - ly) + 2 * r + 3 });
    this.drag.last = [x, y];
  }

  pointerUp(event) {
    if (!this.drag) return;
    const drag = this.drag;
    this.drag = null;
    this.area.classList.remove('panning');
    if (this.area.hasPointerCapture(event.pointerId)) this.area.releasePointerCapture(event.pointerId);
    if (drag.kind === 'stroke') this.session.endStroke(drag.before);
  }

  // The brush's outline under the pointer, and where the pointer is.
  showCursor(event) {
    const [x, y] = this.toPicture(event);
    const inside = x >= 0 && y >= 0 && x < this.session.width && y < this.session.height;
    document.getElementById('canvas-hint').textContent = inside
      ? `${Math.floor(x)}, ${Math.floor(y)} · ${TOOL_HINTS[this.tool]}` : TOOL_HINTS[this.tool];
    if (!this.brushOutline) return;
    const round = this.tool === 'brush' || this.tool === 'eraser';
    this.brushOutline.setAttribute('visibility', round && inside ? 'visible' : 'hidden');
    this.brushOutline.setAttribute('cx', x);
    this.brushOutline.setAttribute('cy', y);
    this.brushOutline.setAttribute('r', this.brushRadius);
    this.brushOutline.setAttribute('stroke-width', String(1.5 / this.view.scale));
  }

  // --- the other tools, also used by the scripting object ---

  fillAt(x, y, region = this.region, tolerance = this.tolerance) {
    const { width, height, mask, picture } = this.session;
    const before = this.session.beginStroke();
    fillSimilar(mask, picture, width, height, x, y, tolerance, region + 1);
    this.session.endStroke(before);
  }

  // code 1..4 adds the water found at (x, y) to that region, 0 takes it out of every region.
  findWaterAt(x, y, code, notWater = []) {
    return applyFoundWater(this.session, code, x, y, { notWater });
  }

  // A tap of the "Find water" tool: the found water into the region, or out of it.
  tapWater(x, y, takeOut) {
    const code = this.region + 1;
    try {
      applyFoundWater(this.session, takeOut ? 0 : code, x, y, { onlyFrom: takeOut ? code : null });
    } catch (error) {
      showError(error);
    }
  }

  paintPolygon(points, code) {
    const { width, height, mask } = this.session;
    const before = this.session.beginStroke();
    fillPolygon(mask, width, height, points, code);
    this.session.endStroke(before);
  }

  addPolygonPoint(x, y, event) {
    if (this.polygon.length >= 3) {
      const [fx, fy] = this.polygon[0];
      const distance = Math.hypot(fx - x, fy - y) * this.view.scale;
      if (distance <= CLOSE_DISTANCE) return this.closePolygon();
    }
    if (event.detail > 1) return; // the second click of a double-click closes instead
    this.polygon.push([x, y]);
    this.drawPolygon();
  }

  closePolygon() {
    const points = this.polygon;
    this.polygon = [];
    this.drawPolygon();
    if (points.length >= 3) this.paintPolygon(points, this.region + 1);
  }

  cancelPolygon() {
    this.polygon = [];
    this.drawPolygon();
  }

  drawPolygon() {
    const layer = this.polygonLayer;
    if (!layer) return;
    const ns = 'http://www.w3.org/2000/svg';
    if (!this.brushOutline) {
      this.brushOutline = document.createElementNS(ns, 'circle');
      this.brushOutline.setAttribute('fill', 'none');
      this.brushOutline.setAttribute('stroke', '#fff');
      this.brushOutline.setAttribute('visibility', 'hidden');
    }
    layer.replaceChildren(this.brushOutline);
    if (!this.polygon.length) return;
    const line = document.createElementNS(ns, 'polyline');
    line.setAttribute('points', this.polygon.map((p) => p.join(',')).join(' '));
    line.setAttribute('fill', 'rgba(255,255,255,0.15)');
    line.setAttribute('stroke', '#fff');
    line.setAttribute('stroke-width', String(2 / this.view.scale));
    layer.append(line);
    for (const [x, y] of this.polygon) {
      const dot = document.createElementNS(ns, 'circle');
      dot.setAttribute('cx', x);
      dot.setAttribute('cy', y);
      dot.setAttribute('r', String(4 / this.view.scale));
      dot.setAttribute('fill', '#fff');
      layer.append(dot);
    }
  }
}

function bindOutput(inputId, outputId, onInput = () => {}) {
  const input = document.getElementById(inputId);
  const output = document.getElementById(outputId);
  const update = () => { output.textContent = input.value; onInput(Number(input.value)); };
  input.addEventListener('input', update);
  update();
}

function isTyping(event) {
  return /^(INPUT|TEXTAREA|SELECT)$/.test(event.target.tagName);
}
