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

export function currentMessage() {
  const element = bar();
  return element.hidden ? '' : document.getElementById('message-text').textContent;
}

export function initMessages() {
  document.getElementById('message-close').addEventListener('click', hideMessage);
}
