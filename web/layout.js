// The picture's size and the text screen's room.  The picture has the
// first claim: as large as the room allows at a whole number of device
// pixels a frame pixel (or, with fill, the largest fit at any scale); the
// text screen, when open, takes what is left beside or below it, and only
// if nothing is left does the picture give up a step for it.  What the
// program has printed never sizes anything.

export const FRAME_WIDTH = 320;
// The least room the open text screen takes: some 40 columns beside the
// picture, some 8 rows below it (CSS pixels).
export const TEXT_MIN_WIDTH = 300;
export const TEXT_MIN_HEIGHT = 140;
// Below this many CSS pixels on the short side the screen is a phone's:
// the text screen starts folded and the picture fills the room.
export const SMALL_SCREEN = 600;

// The picture in a box of width x height CSS pixels: { width, height } in
// CSS pixels, a whole number of device pixels a frame pixel unless fill
// (or unless not even one fits: then the largest fit, so that nothing
// overflows).
export function fitPicture(width, height, frameHeight, dpr, fill) {
  const w = Math.max(0, width);
  const h = Math.max(0, height);
  let scale = Math.floor(Math.min((w * dpr) / FRAME_WIDTH, (h * dpr) / frameHeight));
  if (fill || scale < 1) scale = Math.min((w * dpr) / FRAME_WIDTH, (h * dpr) / frameHeight);
  if (!(scale > 0)) return { width: 0, height: 0, scale: 0 };
  // Whole device pixels across; the height keeps the frame's proportion.
  const across = Math.floor(FRAME_WIDTH * scale + 1e-9);
  return { width: across / dpr, height: (across * frameHeight) / FRAME_WIDTH / dpr, scale };
}

// The layout of a room of width x height CSS pixels for the picture and
// the text screen: { picture: { width, height }, text: null (folded) or
// { place: 'beside' | 'below', width, height } }.
export function planLayout({ width, height, frameHeight = 200, dpr = 1, fill = false, textOpen = false }) {
  const alone = fitPicture(width, height, frameHeight, dpr, fill);
  if (!textOpen) return { picture: alone, text: null };
  const besideLeft = width - alone.width;
  const belowLeft = height - alone.height;
  if (besideLeft >= TEXT_MIN_WIDTH || belowLeft >= TEXT_MIN_HEIGHT) {
    // The text fits in what the picture leaves: the side that leaves more.
    const beside = besideLeft * height >= belowLeft * width;
    return {
      picture: alone,
      text: beside ? { place: 'beside', width: besideLeft, height } : { place: 'below', width, height: belowLeft },
    };
  }
  // The picture makes way: whichever side costs it less.
  const nextToIt = fitPicture(width - TEXT_MIN_WIDTH, height, frameHeight, dpr, fill);
  const underIt = fitPicture(width, height - TEXT_MIN_HEIGHT, frameHeight, dpr, fill);
  if (nextToIt.width >= underIt.width) {
    return { picture: nextToIt, text: { place: 'beside', width: width - nextToIt.width, height } };
  }
  return { picture: underIt, text: { place: 'below', width, height: height - underIt.height } };
}

// Whether the text screen starts open: not on a phone, and only where it
// costs the picture nothing.
export function textOpenAtFirst({ width, height, viewportWidth, viewportHeight, frameHeight = 200, dpr = 1, fill = false }) {
  if (Math.min(viewportWidth, viewportHeight) < SMALL_SCREEN) return false;
  const open = planLayout({ width, height, frameHeight, dpr, fill, textOpen: true });
  return open.picture.width === fitPicture(width, height, frameHeight, dpr, fill).width;
}

// The text screen's font: 80 columns where the room has them, otherwise
// fewer of a readable size (the lines wrap).
export function textFont(width) {
  const columns = 80;
  const advance = 0.6;  // a monospace character's width in ems
  return Math.max(12, Math.min(16, Math.floor((width - 20) / (columns * advance))));
}

// The page's layout, applied to its elements: { apply() now, schedule()
// at the next animation frame, state } with state { aspect, fill, textOpen }
// (textOpen null until the first apply decides it).  In fullscreen the
// picture fills the screen's stage; in ?embed there is no text screen.
export function createLayout({ main, screen, stage, canvas, text, textToggle, fillToggle }, { embed = false } = {}) {
  // A phone's screen fills by default; a small window, or a frame, on a
  // larger screen keeps the whole scale.
  const phone = Math.min(window.screen.width, window.screen.height) < SMALL_SCREEN;
  const state = { aspect: false, fill: phone, textOpen: embed ? false : null };
  let pending = false;

  const sizeCanvas = (picture) => {
    canvas.style.width = `${picture.width}px`;
    canvas.style.height = `${picture.height}px`;
  };

  function apply() {
    pending = false;
    const dpr = window.devicePixelRatio || 1;
    const frameHeight = state.aspect ? 240 : 200;
    fillToggle.setAttribute('aria-pressed', String(state.fill));
    // Sizes to the fraction of a pixel (clientWidth would round them).
    const size = (e) => e.getBoundingClientRect();
    if (document.fullscreenElement === screen) {
      sizeCanvas(fitPicture(size(stage).width, size(stage).height, frameHeight, dpr, state.fill));
      return;
    }
    // The room for the picture and the text screen: the main area less
    // what the screen holds beside the stage (the touch buttons).
    const width = size(main).width - (size(screen).width - size(stage).width);
    const height = size(main).height - (size(screen).height - size(stage).height);
    if (state.textOpen === null) {
      state.textOpen = textOpenAtFirst({
        width, height, viewportWidth: window.innerWidth, viewportHeight: window.innerHeight, frameHeight, dpr, fill: state.fill,
      });
    }
    const plan = planLayout({ width, height, frameHeight, dpr, fill: state.fill, textOpen: state.textOpen });
    sizeCanvas(plan.picture);
    textToggle.setAttribute('aria-expanded', String(plan.text !== null));
    if (plan.text === null) {
      text.hidden = true;
      return;
    }
    text.hidden = false;
    const below = plan.text.place === 'below';
    main.classList.toggle('text-below', below);
    text.style.width = below ? '' : `${Math.floor(plan.text.width)}px`;
    text.style.height = below ? `${Math.floor(plan.text.height)}px` : '';
    text.style.setProperty('--text-font', `${textFont(plan.text.width)}px`);
  }

  function schedule() {
    if (pending) return;
    pending = true;
    requestAnimationFrame(apply);
  }

  return { apply, schedule, state };
}
