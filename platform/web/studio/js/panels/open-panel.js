// Opening files: the Open button, dropping a file anywhere on the page, and
// the offer to scale down a photo beyond the engine's limits.

import { hideMessage, showError, showMessage, showOpenedFaults } from '../messages.js';
import { fileSizeProblem } from '../open-file.js';

export class OpenPanel {
  constructor(studio) {
    this.studio = studio;
    const input = document.getElementById('open-input');
    for (const id of ['open-button', 'open-button-2']) {
      document.getElementById(id).addEventListener('click', () => input.click());
    }
    input.addEventListener('change', () => {
      const file = input.files[0];
      input.value = '';
      if (file) this.openFile(file);
    });
    this.bindDrop();
  }

  bindDrop() {
    const overlay = document.getElementById('drop-overlay');
    let depth = 0;
    window.addEventListener('dragenter', (event) => {
      event.preventDefault();
      depth++;
      overlay.hidden = false;
    });
    window.addEventListener('dragleave', () => {
      depth = Math.max(0, depth - 1);
      if (!depth) overlay.hidden = true;
    });
    window.addEventListener('dragover', (event) => event.preventDefault());
    window.addEventListener('drop', (event) => {
      event.preventDefault();
      depth = 0;
      overlay.hidden = true;
      const file = event.dataTransfer.files[0];
      if (file) this.openFile(file);
    });
  }

  async openFile(file) {
    const problem = fileSizeProblem(file.name, file.size);
    if (problem) return showMessage(problem);
    let bytes;
    try {
      bytes = new Uint8Array(await file.arrayBuffer());
    } catch (error) {
      return showError(error, `${file.name} cannot be read`);
    }
    await this.openBytes(bytes, file.name);
  }

  async openBytes(bytes, name, options = {}) {
    if (this.studio.session.dirty && !options.confirmed &&
        !window.confirm('Open another file? The changes to the current scene that you have not exported will be lost.')) return;
    try {
      const opened = await this.studio.open(bytes, name, options);
      showOpenedFaults(opened.faults);
    } catch (error) {
      if (error.canScaleDown) {
        showMessage(`${error.message}\nScale it down to fit? The scene so far stays as it is until you choose.`, {
          actions: [{ label: 'Scale down and open', run: () => this.openBytes(bytes, name, { scaleDown: true, confirmed: true }) }],
        });
      } else {
        showError(error, `${name} cannot be opened`);
      }
    }
  }
}
