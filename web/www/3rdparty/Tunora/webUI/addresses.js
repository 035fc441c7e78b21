// The addresses the server's answers carry, made into ones the page can
// load. The library writes web paths from the server's root without the
// leading slash ("3rdparty/Tunora/..."); the browse and search answers write
// covers relative to this page's folder ("getcover.cgi/ebdart/12.jpg").

export function webPath(path) {
  if (!path) return '';
  if (path.startsWith('/') || /^[a-z]+:/i.test(path)) return path;
  if (path.startsWith('3rdparty/')) return `/${path}`;
  const url = new URL(path, document.baseURI);
  return url.pathname + url.search;
}

// The cover scaler answers 32 to 1024 pixels; other pictures (the radio
// thumbnail, the default cover) come as they are.
const SMALLEST = 32;
const LARGEST = 1024;

export function pixelsFor(cssPixels, ratio = window.devicePixelRatio || 1) {
  return Math.min(LARGEST, Math.max(SMALLEST, Math.ceil(cssPixels * ratio)));
}

// The cover address asked for at `pixels` on a side, when it is a song's cover.
export function coverUrl(cover, pixels) {
  const path = webPath(cover);
  if (!path || !pixels || !/\/getcover\.cgi\//.test(path)) return path;
  const url = new URL(path, location.origin);
  url.searchParams.set('size', String(pixels));
  return url.pathname + url.search;
}
