// The scene's title and description, with a picture of the Windows
// settings dialog's description box and notes on what it cuts off.

import { BOX_WIDTH, fitDescription } from '../description-fit.js';
import { showError } from '../messages.js';

export class TextPanel {
  constructor(session) {
    this.session = session;
    this.title = document.getElementById('scene-title');
    this.description = document.getElementById('scene-description');
    this.bind(this.title, 'title');
    this.bind(this.description, 'description');
    session.addEventListener('change', (event) => {
      if (event.detail === 'scene' || event.detail === 'text') this.refresh();
    });
    this.refresh();
  }

  bind(input, field) {
    input.addEventListener('input', () => {
      try {
        this.session.setText(field, input.value);
        this.showFit();
      } catch (error) {
        showError(error, `The ${field}`);
        input.value = this.session.scene[field];
      }
    });
  }

  refresh() {
    const scene = this.session.scene;
    this.title.disabled = this.description.disabled = !scene;
    if (!scene) return;
    if (this.title.value !== scene.title) this.title.value = scene.title;
    if (this.description.value !== scene.description) this.description.value = scene.description;
    this.showFit();
  }

  showFit() {
    const lines = fitDescription(this.description.value);
    document.getElementById('description-box').textContent = this.description.value;
    const notes = [];
    lines.forEach((line, i) => {
      if (line.tooWide && !line.belowBox) notes.push(`Line ${i + 1} is about ${line.width} pixels wide: the dialog cuts it at ${BOX_WIDTH}.`);
    });
    const hidden = lines.findIndex((line) => line.belowBox);
    if (hidden >= 0 && lines.slice(hidden).some((line) => line.text)) {
      notes.push(`Line ${hidden + 1} and after fall below the box and are not shown.`);
    }
    const list = document.getElementById('description-notes');
    list.replaceChildren(...notes.map((text) => Object.assign(document.createElement('li'), { textContent: text })));
  }
}
