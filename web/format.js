// What the page still writes itself: an axis step for its charts (engine::roundStep's rule, which
// tests/web/format.test.mjs holds against the engine's), and text for SVG. Every figure it shows
// comes written by the engine (web::exactAnswerJson's view), so the page formats no number that a
// rule decides.

// The smallest of 1, 2, 2.5 and 5 times a power of ten that is at least value (1 for a value
// that is not positive): an axis step that reads well.
export function roundStep(value) {
    if (!(value > 0)) return 1;
    let power = 1;
    while (power * 10 <= value) power *= 10;
    while (power > value) power /= 10;
    for (const factor of [1, 2, 2.5, 5, 10])
        if (factor * power >= value * (1 - 1e-12)) return factor * power;
    return 10 * power;
}

// Text with the characters that XML reserves in text escaped: an SVG label.
export function escapeXml(text) {
    return String(text).replace(/[&<>]/g, (c) => ({ '&': '&amp;', '<': '&lt;', '>': '&gt;' })[c]);
}

// The same for a value between double quotes.
export function escapeAttribute(text) {
    return escapeXml(text).replace(/"/g, '&quot;');
}
