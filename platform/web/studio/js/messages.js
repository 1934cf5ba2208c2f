// The bar under the top bar: errors in the engine's or browser's own words,
// and notices, each with optional action buttons.

const bar = () => document.getElementById('message');

export function showMessage(text, { notice = false, actions = [] } = {}) {
  const element = bar();
  element.classList.toggle('notice', notice);
  document.getElementById('message-text').textContent = text;
  const holder = document.getElementById('message-actions');
  holder.replaceChildren(...actions.map(({ label, run }) => {
    const button = document.createElement('button');
    button.textContent = label;
    button.addEventListener('click', () => { hideMessage(); run(); });
    return button;
  }));
  element.hidden = false;
  element.dataset.kind = notice ? 'notice' : 'error';
}

export function showError(error, prefix = '') {
  const text = error instanceof Error ? error.message : String(error);
  showMessage(prefix ? `${prefix}: ${text}` : text);
}

export function hideMessage() {
  bar().hidden = true;
  document.getElementById('message-text').textContent = '';
}

// After a scene is opened: the values it holds that must be mended before
// an export (each with its field and range), or no message at all.
export function showOpenedFaults(faults = []) {
  if (!faults.length) return hideMessage();
  const list = faults.map((fault) => fault.message).join('; ');
  showMessage(`The scene is open, but some of its values are outside what the saver takes; mend them before exporting: ${list}`);
}

export function currentMessage() {
  const element = bar();
  return element.hidden ? '' : document.getElementById('message-text').textContent;
}

export function initMessages() {
  document.getElementById('message-close').addEventListener('click', hideMessage);
}
