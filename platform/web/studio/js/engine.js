/**
 * The scene studio's engine: Quellmoor's own C++ (the scene, its project
 * file and package readers and writers, the wave generator, snow, rain and
 * the picture fitting) compiled to WebAssembly, wrapped in plain JavaScript.
 *
 * Every frame a renderer gives equals, pixel for pixel, the frame that
 * `qxscene render FILE --frames N --size WxH [--stretch] [--proportional]
 * --seed S` writes for the same scene: both run the same C++ frame sequence.
 *
 * Errors: every call that can fail throws an `Error` whose message is the
 * engine's own text, and leaves the scene exactly as it was before the call.
 *
 * Memory: scenes and renderers hold engine memory; dispose() gives it back
 * at once (a forgotten one is freed when the garbage collector takes it).
 *
 *   import { loadEngine } from './engine.js';
 *   const engine = await loadEngine();          // fetches ../engine/quellmoor-studio.{js,wasm}
 *
 *   engine.version                 -> "0.1"
 *   engine.limits                  -> { maxSide, maxPixels, minSpeed, maxSpeed }  the scene bitmap's limits (a photo
 *                                     beyond them is refused) and the speeds a renderer takes (the saver's)
 *   engine.rules                   -> { wave, weather, sound }: each a list of { name, min, max }, the range of
 *                                     every record field; the setters, qxscene build and faults() use them
 *   engine.openFile(bytes, name)   -> Scene   a project file (.qxp), a scene file (.qxs), a Linux program
 *                                             or a Windows .scr carrying a scene package (found and
 *                                             extracted in memory)
 *   engine.newScene(jpegBytes, { quality = 92 })
 *                                  -> Scene   a fresh scene on a JPEG photo: no water, four typical
 *                                             wave records, no weather, no sounds. A baseline JPEG is
 *                                             kept byte for byte; a progressive one is encoded anew as
 *                                             baseline at the quality (as qxscene build would store it).
 *                                             A photo beyond engine.limits throws with the limit.
 *   engine.newSceneScaledDown(jpegBytes, { quality = 92 })
 *                                  -> Scene   the same for a JPEG beyond engine.limits: the engine's decoder
 *                                             scales it down as it decodes (by eighths) to the largest size
 *                                             within the limits, stored as a JPEG at the quality
 *   engine.checkWav(bytes)         -> { seconds }  or throws the WAV reader's reason
 *   engine.memoryBytes             the engine's memory (it grows and never shrinks)
 *   freshEngine()                  -> Promise<Engine> in memory of its own (loadEngine gives it from then on)
 *
 *   Scene (free it with dispose(); every method throws once disposed)
 *     scene.width, scene.height    the picture's size in pixels
 *     scene.picture()              -> { width, height, data: Uint8ClampedArray RGBA }  (ready for ImageData)
 *     scene.pictureJpeg()          -> Uint8Array, the JPEG stored in the project
 *     scene.mask()                 -> Uint8Array of width*height region codes 0 (land) .. 4, row 0 on top
 *     scene.setMask(codes)         codes: Uint8Array(width*height) of 0..4; anything else throws
 *     scene.maskColors             -> [[r,g,b] of region 1 .. 4]  the mask PNG's exact colours
 *     scene.findWater(taps, notTaps = [])
 *                                  -> Uint8Array of width*height, 1 where water connected to the taps
 *                                     ([[x, y], ...] in picture pixels) was found: the mask that
 *                                     `qxscene find-water` writes for the same photo and taps.
 *                                     A tap outside the picture or on nothing water-like throws
 *     scene.waves()                -> four wave records, region 1 first:
 *                                     { Amplitude, WaveCount, PhaseStep, Direction, Horizontal, Vertical,
 *                                       Perspective, Period, Jitter }  (flags are 0 or 1; all integers)
 *     scene.setWave(i, record)     i 0..3; fields left out keep their value; a field name the record lacks,
 *                                  a value that is not a whole number or one outside engine.rules throws
 *                                  with the field and its range (e.g. "Horizontal: 2 is out of range (0 to 1)");
 *                                  a wrong value the record already held (from an opened file) is kept
 *                                  until mended, so a record is mended one field at a time
 *     scene.typicalWave()          -> the record a freshly painted region should get (it visibly moves)
 *     scene.waveLeavesRegionStill(i) -> true when region i's record moves nothing (no Period, amplitude,
 *                                  phase step or direction): the engine's rule for giving a freshly painted
 *                                  region the typical record instead
 *     scene.weather()              -> { Kind (0 none, 1 snow, 2 rain), Count, SpeedIndex, Angle, DropLength }
 *     scene.setWeather(record)     the same check as setWave
 *     scene.sounds()               -> eight slots { FileName, PlayMode ("Loop" | "RandomInterval" |
 *                                     "FixedInterval", or the number of a mode without a name, which
 *                                     the saver never plays: a sound kept but off, e.g. 3),
 *                                     IntervalMin, IntervalMax, hasWav }; an unused slot has FileName ""
 *     scene.setSound(slot, record, wavBytes | null)
 *                                  slot 0..7; the same checks as setWave; FileName keeps only its last
 *                                  component; wavBytes is checked with the engine's own WAV reader;
 *                                  null keeps the slot's WAV; a record with FileName "" clears the slot
 *     scene.soundWav(slot)         -> Uint8Array or null
 *     scene.title, scene.description   get / set (UTF-8; a title of up to 255 bytes, a description of up
 *                                  to 4096; a longer text throws)
 *     scene.renderer({ width, height, stretch = false, proportional = false, seed = 0, speed = 100 })
 *                                  -> Renderer: the scene as the saver shows it on a width x height
 *                                     screen; width/height left out: the picture's own size (given, each
 *                                     at least 1); speed in engine.limits' range (10 to 500).
 *                                     The renderer takes a copy of the scene: later edits need a new one.
 *        renderer.next()           -> { width, height, pixels: Uint8ClampedArray RGBA }  the next frame
 *                                     (the first call gives frame 1)
 *        renderer.skip(count)      renders count frames without handing them out (0..100000)
 *        renderer.nextOnScreen()   -> { width, height, pixels, rows }  the next frame on a screen kept
 *                                     between frames: pixels is a view of the engine's memory (RGBA,
 *                                     valid until the next call), rows the pairs [top, bottom) of
 *                                     screen rows that changed (empty when nothing moved)
 *        renderer.stillOnScreen()  -> the same with the still picture; the next frame is drawn whole
 *        renderer.frameOnScreen()  -> the last frame again, whole, without moving on
 *        renderer.frame            -> how many frames it has rendered
 *        renderer.dispose()
 *     scene.renderFrame({ frames, width, height, stretch, proportional, seed, speed })
 *                                  -> frame `frames` of a fresh renderer (what `qxscene render` writes)
 *     scene.soundTrack({ frames, seed = 0 })
 *                                  -> { sampleRate, channels, samples: Int16Array interleaved }: the scene's
 *                                     sounds over frames of 32 ms in the saver's play modes and mix format
 *                                     (stereo, 22,050 Hz), the random intervals drawn from the seed; frames
 *                                     1..18750 (ten minutes), else it throws
 *     scene.seamlessLoops({ speed = 100, shortest = 1, longest = 1875, count = 5 })
 *                                  -> { exact, close: [{ frames, errorDegrees }] }: exact is the fewest
 *                                     frames after which every region the mask holds looks as it did (null
 *                                     when beyond 2^40); close are the counts within shortest..longest
 *                                     whose waves come nearest to their start, nearest first (errorDegrees
 *                                     0 for a loop). Snow and rain never repeat and are not counted.
 *     A video of the scene is made by js/video/video-maker.js over these: makeVideo(scene, { width,
 *     height, seconds | frames, loop, format, sound, onProgress, signal }) renders each frame, stamps
 *     frame k at k x 32 ms and encodes it with soundTrack() through WebCodecs; it refuses at once a
 *     length that is not a number, 0 or less or over 60 s (1875 frames), a side outside 2..3840, more
 *     than a minute of 1920 x 1080 in pixels x frames, and an unknown format (js/video/video-limits.js).
 *     scene.faults()               -> [{ record: "wave" | "weather" | "sound", index, field, message }]: the
 *                                     values outside engine.rules (an opened file may hold any); the page's
 *                                     exports refuse until they are mended
 *     scene.requireMended()        throws "Mend these values first: ..." while faults() lists any
 *     scene.exportProject()        -> Uint8Array, the project file
 *     scene.exportSceneFile()      -> Uint8Array, the scene file (.qxs): the scene package alone, the
 *                                     project and the WAVs of the used slots; a used slot without its
 *                                     WAV throws
 *     scene.exportProgram(engineBytes) -> Uint8Array: the engine program with the scene package
 *                                     appended (entry 0 the project, entry 1 empty, then the sounds of
 *                                     the used slots in slot order); an engine that already carries a
 *                                     package throws
 *     scene.exportDescription()    -> Promise<{ json: string, maskPng: Uint8Array, pictureJpeg: Uint8Array }>
 *                                     what `qxscene build scene.json` turns back into the same project
 *                                     (files named "picture.jpg", "mask.png" and the sounds' FileNames)
 *     scene.dispose()
 */

const kPlayModes = ['Loop', 'RandomInterval', 'FixedInterval'];
const kWaveFields = ['Amplitude', 'WaveCount', 'PhaseStep', 'Direction', 'Horizontal', 'Vertical',
  'Perspective', 'Period', 'Jitter'];
const kWeatherFields = ['Kind', 'Count', 'SpeedIndex', 'Angle', 'DropLength'];
const kSoundFields = ['FileName', 'PlayMode', 'IntervalMin', 'IntervalMax'];

let enginePromise = null;

// A scene or renderer the page forgets without dispose() still gives its
// engine memory back once the garbage collector takes the wrapper.
const forgotten = new FinalizationRegistry((native) => {
  if (!native.isDeleted()) native.delete();
});

/**
 * Loads the WebAssembly engine once per page.
 * @param {{ moduleUrl?: string }} [options] where the emscripten module lies
 *        (default: ../engine/quellmoor-studio.js next to this folder)
 * @returns {Promise<Engine>}
 */
export function loadEngine(options = {}) {
  if (!enginePromise) {
    enginePromise = createEngine(options).catch((error) => {
      enginePromise = null;
      throw error;
    });
  }
  return enginePromise;
}

/**
 * A new engine in memory of its own, which from now on is also the one
 * loadEngine gives. WebAssembly memory never shrinks: once a large photo is
 * done with, its scenes disposed and the old engine let go, this gives
 * that memory back.
 * @returns {Promise<Engine>}
 */
export function freshEngine(options = {}) {
  const fresh = createEngine(options);
  fresh.catch(() => {});
  enginePromise = fresh;
  return fresh;
}

// The module's script is asked for as soon as this file runs, so that it
// arrives while the page is still setting itself up.
const defaultModuleUrl = new URL('../engine/quellmoor-studio.js', import.meta.url).href;
const defaultFactory = import(defaultModuleUrl).then((module) => module.default, () => null);

async function createEngine({ moduleUrl } = {}) {
  const url = moduleUrl ?? defaultModuleUrl;
  const factory = moduleUrl ? await import(url).then((module) => module.default, () => null) : await defaultFactory;
  if (!factory) throw new Error(`The studio's engine is missing (${url}): build it with scripts/build-wasm`);
  const module = await factory();
  return new Engine(module);
}

// A call into the module returns "" on success or the engine's message.
function check(message) {
  if (message) throw new Error(message);
}

function bytesOf(data, what) {
  if (data instanceof Uint8Array) return data;
  if (data instanceof ArrayBuffer) return new Uint8Array(data);
  if (ArrayBuffer.isView(data)) return new Uint8Array(data.buffer, data.byteOffset, data.byteLength);
  throw new Error(`${what} must be bytes (a Uint8Array or an ArrayBuffer)`);
}

function shown(value) {
  return typeof value === 'number' || typeof value === 'bigint' ? String(value) : JSON.stringify(value) ?? String(value);
}

function integer(value, what) {
  if (typeof value === 'boolean') return value ? 1 : 0;
  if (!Number.isInteger(value)) throw new Error(`${what}: ${shown(value)} is not a whole number`);
  if (value > 2147483647) throw new Error(`${what}: ${value} is too large for ${what} (at most 2147483647)`);
  if (value < -2147483648) throw new Error(`${what}: ${value} is too small for ${what} (at least -2147483648)`);
  return value;
}

// A record given field by field: every name must be one of the record's own.
function knownFields(record, names, what) {
  if (record === null || typeof record !== 'object') throw new Error(`${what}: ${shown(record)} is not an object of fields`);
  for (const key of Object.keys(record)) {
    if (!names.includes(key)) throw new Error(`${what}: unknown field "${key}" (known: ${names.join(', ')})`);
  }
  return record;
}

// A screen side given to a renderer: left out (the picture's own), or a whole number of at least 1.
function side(value, what) {
  if (value === undefined || value === null) return 0;
  const number = integer(value, what);
  if (number < 1) throw new Error(`${what}: ${number} is not a size (at least 1 pixel)`);
  return number;
}

const kRecordNames = { wave: (i) => `The wave of region ${i + 1}`, weather: () => 'The weather', sound: (i) => `Sound slot ${i + 1}` };

class Engine {
  constructor(module) {
    this.module = module;
    const limits = module.limits();
    this.limits = { maxSide: limits.maxSide, maxPixels: limits.maxPixels, minSpeed: limits.minSpeed, maxSpeed: limits.maxSpeed };
    this.rules = module.recordRules();
    this.version = module.version();
  }

  // The bytes of memory the engine holds (its WebAssembly memory, which grows and never shrinks).
  get memoryBytes() { return this.module.HEAPU8.length; }

  openFile(bytes, name = 'scene') {
    const native = new this.module.StudioScene();
    const message = native.open(bytesOf(bytes, 'the file'), String(name));
    if (message) {
      native.delete();
      throw new Error(message);
    }
    return new Scene(this, native);
  }

  newScene(jpegBytes, { quality = 92 } = {}) {
    const native = new this.module.StudioScene();
    const message = native.fromJpeg(bytesOf(jpegBytes, 'the photo'), integer(quality, 'quality'));
    if (message) {
      native.delete();
      throw new Error(message);
    }
    return new Scene(this, native);
  }

  newSceneScaledDown(jpegBytes, { quality = 92 } = {}) {
    const native = new this.module.StudioScene();
    const message = native.fromLargeJpeg(bytesOf(jpegBytes, 'the photo'), integer(quality, 'quality'));
    if (message) {
      native.delete();
      throw new Error(message);
    }
    return new Scene(this, native);
  }

  checkWav(bytes) {
    const info = this.module.checkWav(bytesOf(bytes, 'the sound'));
    check(info.error);
    return { seconds: info.seconds };
  }
}

class Scene {
  constructor(engine, native) {
    this.engine = engine;
    this.module = engine.module;
    this.native = native;
    forgotten.register(this, native, this);
  }

  get live() {
    if (!this.native) throw new Error('The scene has been disposed');
    return this.native;
  }

  get width() { return this.live.width(); }
  get height() { return this.live.height(); }

  picture() {
    const words = this.live.pictureWords();
    const data = new Uint8ClampedArray(words.length * 4);
    const rgba = new Uint32Array(data.buffer);
    for (let i = 0; i < words.length; ++i) {
      const p = words[i];
      rgba[i] = 0xff000000 | ((p & 0xff) << 16) | (p & 0xff00) | ((p >>> 16) & 0xff);
    }
    return { width: this.width, height: this.height, data };
  }

  pictureJpeg() { return new Uint8Array(this.live.pictureJpeg()); }

  mask() { return new Uint8Array(this.live.maskCodes()); }

  setMask(codes) { check(this.live.setMaskCodes(bytesOf(codes, 'the mask'))); }

  findWater(taps, notTaps = []) {
    const result = this.module.findWater(this.live, taps.flat(), notTaps.flat());
    check(result.error);
    return result.mask;
  }

  get maskColors() {
    return Array.from(this.module.maskColors(), (word) => [(word >> 16) & 255, (word >> 8) & 255, word & 255]);
  }

  waves() {
    const records = [];
    for (let i = 0; i < 4; ++i) records.push(this.live.wave(i));
    return records;
  }

  typicalWave() { return this.module.typicalWave(); }

  waveLeavesRegionStill(i) { return this.live.waveLeavesRegionStill(i); }

  setWave(index, record) {
    knownFields(record, kWaveFields, 'setWave');
    const merged = { ...this.live.wave(integer(index, 'the region')), ...record };
    const values = kWaveFields.map((field) => integer(merged[field], field));
    check(this.live.setWave(index, ...values));
  }

  weather() { return this.live.weather(); }

  setWeather(record) {
    knownFields(record, kWeatherFields, 'setWeather');
    const merged = { ...this.live.weather(), ...record };
    const values = kWeatherFields.map((field) => integer(merged[field], field));
    check(this.live.setWeather(...values));
  }

  sounds() {
    const slots = [];
    for (let i = 0; i < 8; ++i) {
      const slot = this.live.sound(i);
      slots.push({
        FileName: slot.FileName,
        PlayMode: kPlayModes[slot.PlayMode] ?? slot.PlayMode,
        IntervalMin: slot.IntervalMin,
        IntervalMax: slot.IntervalMax,
        hasWav: slot.hasWav,
      });
    }
    return slots;
  }

  setSound(slot, record, wavBytes = null) {
    knownFields(record, kSoundFields, 'setSound');
    const current = this.live.sound(integer(slot, 'the sound slot'));
    const merged = { ...current, PlayMode: kPlayModes[current.PlayMode] ?? current.PlayMode, ...record };
    const mode = typeof merged.PlayMode === 'string' ? kPlayModes.indexOf(merged.PlayMode) : merged.PlayMode;
    if (typeof merged.PlayMode === 'string' && mode < 0) {
      throw new Error(`PlayMode: "${merged.PlayMode}" is not one of "Loop", "RandomInterval", "FixedInterval" or a whole number`);
    }
    const wav = wavBytes === null ? null : bytesOf(wavBytes, 'the sound');
    check(this.live.setSound(slot, String(merged.FileName ?? ''), integer(mode, 'PlayMode'),
      integer(merged.IntervalMin, 'IntervalMin'), integer(merged.IntervalMax, 'IntervalMax'),
      wav !== null, wav ?? new Uint8Array(0)));
  }

  soundWav(slot) {
    if (!this.live.sound(integer(slot, 'the sound slot')).hasWav) return null;
    return new Uint8Array(this.live.soundWav(slot));
  }

  get title() { return this.live.title(); }
  set title(text) { check(this.live.setTitle(String(text))); }
  get description() { return this.live.description(); }
  set description(text) { check(this.live.setDescription(String(text))); }

  renderer({ width, height, stretch = false, proportional = false, seed = 0, speed = 100 } = {}) {
    const native = new this.module.StudioRenderer();
    const message = native.start(this.live, side(width, 'width'), side(height, 'height'),
      Boolean(stretch), Boolean(proportional), integer(seed, 'seed') >>> 0, integer(speed, 'speed'));
    if (message) {
      native.delete();
      throw new Error(message);
    }
    return new Renderer(native);
  }

  renderFrame({ frames = 1, ...options } = {}) {
    const renderer = this.renderer(options);
    try {
      if (!Number.isInteger(frames) || frames < 1 || frames > 100000) {
        throw new Error(`frames: ${frames} is outside 1..100000`);
      }
      check(renderer.native.advance(frames - 1));
      return renderer.next();
    } finally {
      renderer.dispose();
    }
  }

  soundTrack({ frames, seed = 0 } = {}) {
    const count = integer(frames, 'frames');
    if (count < 1) throw new Error(`frames: ${count} is not a positive number of frames`);
    const track = this.live.soundTrack(count, integer(seed, 'seed') >>> 0);
    check(this.live.lastError());
    return { sampleRate: track.sampleRate, channels: track.channels, samples: new Int16Array(track.samples) };
  }

  seamlessLoops({ speed = 100, shortest = 1, longest = 1875, count = 5 } = {}) {
    const loops = this.live.seamlessLoops(integer(speed, 'speed'), integer(shortest, 'shortest'),
      integer(longest, 'longest'), Math.max(0, integer(count, 'count')));
    check(this.live.lastError());
    return { exact: loops.exact, close: loops.close };
  }

  faults() {
    return Array.from(this.live.faults(), (fault) => ({
      record: fault.record, index: fault.index, field: fault.field,
      message: `${kRecordNames[fault.record](fault.index)}: ${fault.message}`,
    }));
  }
  requireMended() {
    const faults = this.faults();
    if (faults.length) throw new Error(`Mend these values first: ${faults.map((fault) => fault.message).join('; ')}`);
  }
  exportProject() {
    const view = this.live.exportProject();
    check(this.live.lastError());
    return new Uint8Array(view);
  }

  exportSceneFile() {
    const view = this.live.exportSceneFile();
    check(this.live.lastError());
    return new Uint8Array(view);
  }

  exportProgram(engineBytes) {
    const view = this.live.exportProgram(bytesOf(engineBytes, 'the engine'));
    check(this.live.lastError());
    return new Uint8Array(view);
  }

  async exportDescription() {
    return { json: descriptionJson(this), maskPng: await maskPng(this), pictureJpeg: this.pictureJpeg() };
  }

  dispose() {
    if (this.native) {
      forgotten.unregister(this);
      this.native.delete();
    }
    this.native = null;
  }
}

class Renderer {
  constructor(native) {
    this.native = native;
    forgotten.register(this, native, this);
  }

  get frame() { return this.native.frame(); }

  skip(count) {
    if (!Number.isInteger(count) || count < 0 || count > 100000) throw new Error(`skip: ${count} is outside 0..100000`);
    check(this.native.advance(count));
  }

  next() {
    const view = this.native.next();
    check(this.native.lastError());
    return { width: this.native.width(), height: this.native.height(), pixels: new Uint8ClampedArray(view) };
  }

  nextOnScreen() { return this.onScreen(this.native.nextOnScreen()); }
  stillOnScreen() { return this.onScreen(this.native.stillOnScreen()); }
  frameOnScreen() { return this.onScreen(this.native.frameOnScreen()); }

  onScreen(rows) {
    check(this.native.lastError());
    const view = this.native.screenPixels();
    return {
      width: this.native.width(), height: this.native.height(), rows: Array.from(rows),
      pixels: new Uint8ClampedArray(view.buffer, view.byteOffset, view.byteLength),
    };
  }

  dispose() {
    if (this.native) {
      forgotten.unregister(this);
      this.native.delete();
    }
    this.native = null;
  }
}

// The scene description `qxscene build` reads, naming the picture
// "picture.jpg" and the mask "mask.png" beside it. The thumbnail's quality
// is the one the engine makes its own thumbnails with, so the built
// project equals exportProject().
function descriptionJson(scene) {
  const flag = (value) => value !== 0;
  const waves = scene.waves().map((wave) => ({
    ...wave, Horizontal: flag(wave.Horizontal), Vertical: flag(wave.Vertical), Perspective: flag(wave.Perspective),
  }));
  const sounds = [];
  for (const slot of scene.sounds()) {
    if (!slot.FileName) break;  // the saver plays the slots before the first empty one
    sounds.push({ FileName: slot.FileName, PlayMode: slot.PlayMode, IntervalMin: slot.IntervalMin,
      IntervalMax: slot.IntervalMax });
  }
  const description = {
    Title: scene.title, Description: scene.description, Picture: 'picture.jpg', Mask: 'mask.png',
    JpegQuality: scene.module.thumbnailQuality(), Waves: waves, Weather: scene.weather(), Sounds: sounds,
  };
  return JSON.stringify(description, null, 2) + '\n';
}

// The mask as the PNG that `qxscene build` reads: land black, the regions
// in their exact colours, every pixel opaque (so no colour is premultiplied).
async function maskPng(scene) {
  const { width, height } = scene;
  const codes = scene.mask();
  const colors = [[0, 0, 0], ...scene.maskColors];
  const rgba = new Uint8ClampedArray(width * height * 4);
  for (let i = 0; i < codes.length; ++i) {
    const [r, g, b] = colors[codes[i]];
    rgba[4 * i] = r;
    rgba[4 * i + 1] = g;
    rgba[4 * i + 2] = b;
    rgba[4 * i + 3] = 255;
  }
  const canvas = new OffscreenCanvas(width, height);
  canvas.getContext('2d').putImageData(new ImageData(rgba, width, height), 0, 0);
  const blob = await canvas.convertToBlob({ type: 'image/png' });
  return new Uint8Array(await blob.arrayBuffer());
}
