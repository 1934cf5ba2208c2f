// Work in progress in the browser's IndexedDB, under one key: the scene as
// its project file (picture bytes, region mask, records, texts) and the
// sounds' bytes. Saved after every change (debounced by the caller) and
// offered back on the next visit.

const DB_NAME = 'quellmoor-studio';
const STORE = 'work';
const KEY = 'current';

function openDatabase() {
  return new Promise((resolve, reject) => {
    const request = indexedDB.open(DB_NAME, 1);
    request.onupgradeneeded = () => request.result.createObjectStore(STORE);
    request.onsuccess = () => resolve(request.result);
    request.onerror = () => reject(request.error);
  });
}

async function withStore(mode, action) {
  const db = await openDatabase();
  try {
    return await new Promise((resolve, reject) => {
      const transaction = db.transaction(STORE, mode);
      const request = action(transaction.objectStore(STORE));
      transaction.oncomplete = () => resolve(request.result);
      transaction.onerror = () => reject(transaction.error);
      transaction.onabort = () => reject(transaction.error);
    });
  } finally {
    db.close();
  }
}

export function saveWork(work) { return withStore('readwrite', (store) => store.put(work, KEY)); }
export function loadWork() { return withStore('readonly', (store) => store.get(KEY)); }
export function forgetWork() { return withStore('readwrite', (store) => store.delete(KEY)); }
