// Nothing lost: the work in progress is written to the browser's storage
// shortly after every change, offered back on the next visit (after a
// reload or a crash), and leaving the page with changes not yet exported
// asks first.

import { forgetWork, loadWork, saveWork } from '../storage.js';
import { hideMessage, showError, showMessage } from '../messages.js';

const SAVE_DELAY_MS = 300;

export class RecoveryPanel {
  constructor(session) {
    this.session = session;
    this.pending = null;
    this.saving = Promise.resolve();
    // A freshly opened file is not yet work to keep (and must not replace
    // kept work before the user has answered the offer); every change is.
    session.addEventListener('change', () => this.session.dirty && this.scheduleSave());
    window.addEventListener('beforeunload', (event) => {
      if (!this.session.dirty) return;
      event.preventDefault();
      event.returnValue = '';
    });
  }

  scheduleSave() {
    clearTimeout(this.pending);
    this.pending = setTimeout(() => this.saveNow(), SAVE_DELAY_MS);
  }

  // Resolves once the current work is in storage.
  saveNow() {
    clearTimeout(this.pending);
    this.pending = null;
    if (!this.session.scene) return this.saving;
    const work = this.session.snapshot();
    this.saving = this.saving.then(() => saveWork(work)).catch((error) => {
      showError(error, 'Your work could not be kept in the browser');
    });
    return this.saving;
  }

  async offer() {
    let work;
    try {
      work = await loadWork();
    } catch {
      return null;
    }
    if (!work) return null;
    const when = new Date(work.savedAt).toLocaleString();
    showMessage(`Your unfinished scene "${work.title || work.name}" from ${when} was kept. Bring it back?`, {
      notice: true,
      actions: [
        { label: 'Bring it back', run: () => this.restore(work) },
        { label: 'Discard it', run: () => forgetWork() },
      ],
    });
    return work;
  }

  restore(work) {
    try {
      this.session.restore(work);
      this.scheduleSave();
      hideMessage();
    } catch (error) {
      showError(error, 'The kept scene could not be brought back');
    }
  }
}

export { loadWork };
