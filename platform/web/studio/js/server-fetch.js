// Fetching from the studio's own server. A server that does not answer
// (stopped, or the terminal closed) is said so in the page's words, never
// as the browser's "Failed to fetch".

export const SERVER_NOT_RUNNING = "The studio's server is not running: start it again with scripts/studio (or qxscene studio), then try once more.";

export async function fetchFromServer(url, options) {
  try {
    return await fetch(url, options);
  } catch {
    throw new Error(SERVER_NOT_RUNNING);
  }
}
