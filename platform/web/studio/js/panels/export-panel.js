// The Export buttons, with a note where an export cannot be made here and
// how to make it possible, and one before the project file is made when the
// scene has sounds that it would leave out.

import { engineProblem } from '../exports.js';
import { hideMessage, showError, showMessage } from '../messages.js';

// What to do with a download, where it is not obvious.
const AFTER_EXPORT = {
  scene: ' It holds the whole scene with its sounds: open it here again, run it with quellmoor --scene, or pack it onto a program with qxscene pack.',
  project: ' It holds no sounds: quellmoor --scene plays the WAVs found beside it under their own names.',
  scr: ' On Windows, right-click the .scr file and choose Install.',
  linux: ' Make it runnable with chmod +x, then run it (add --help to see its options).',
  json: ' qxscene build turns the description, its mask.png and picture.jpg back into the project.',
};

export class ExportPanel {
  constructor(studio) {
    this.studio = studio;
    this.buttons = [...document.querySelectorAll('[data-export]')];
    for (const button of this.buttons) button.addEventListener('click', () => this.run(button));
    studio.session.addEventListener('change', () => this.refresh());
    studio.enginesReady.then(() => this.refresh());
    this.refresh();
  }

  refresh() {
    const hasScene = Boolean(this.studio.session.scene);
    const notes = [];
    for (const button of this.buttons) {
      const kind = button.dataset.export;
      const problem = kind === 'scr' || kind === 'linux' ? engineProblem(this.studio.engines, kind) : null;
      button.disabled = !hasScene || Boolean(problem);
      button.title = problem || '';
      if (problem && !notes.includes(problem)) notes.push(problem);
    }
    document.getElementById('engine-notes').textContent = notes.join(' ');
    this.refreshProjectNote();
  }

  // The project file keeps the sounds' names only: said before it is made.
  refreshProjectNote() {
    const note = document.getElementById('project-note');
    const scene = this.studio.session.scene;
    const sounds = scene ? scene.sounds().filter((slot) => slot.FileName).length : 0;
    note.hidden = sounds === 0;
    note.textContent = sounds === 0 ? '' : 'The project file (.qxp) holds no sounds, only their names and play modes; the scene file (.qxs) keeps them.';
    const button = this.buttons.find((b) => b.dataset.export === 'project');
    if (button && !button.disabled) button.title = sounds === 0 ? '' : note.textContent;
  }

  async run(button) {
    const kind = button.dataset.export;
    const label = button.textContent;
    button.disabled = true;
    try {
      if (kind === 'video') {
        const seconds = Number(document.getElementById('video-seconds').value) || 4;
        button.textContent = `Recording ${seconds} s…`;
        await this.studio.exportToUser('video', { seconds });
      } else {
        await this.studio.exportToUser(kind);
      }
      hideMessage();
      showMessage(`Exported: ${label}. Look in your downloads.${AFTER_EXPORT[kind] ?? ''}`, { notice: true });
    } catch (error) {
      showError(error, `${label} could not be made`);
    } finally {
      button.textContent = label;
      this.refresh();
    }
  }
}
