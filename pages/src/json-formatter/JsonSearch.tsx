import { matchCountText, type SearchHit } from "./search.ts";

/** The search field over the input's value, its count and its hits. */
export function JsonSearch({
  text,
  hits,
  onTextChange,
}: {
  text: string;
  hits: readonly SearchHit[];
  onTextChange: (text: string) => void;
}) {
  const searching = text.trim() !== "";
  return (
    <section className="json-search">
      <label htmlFor="json-search">Search</label>
      <input
        id="json-search"
        type="text"
        value={text}
        onChange={(e) => onTextChange(e.target.value)}
        placeholder="Search for a property or value..."
        spellCheck={false}
      />
      {searching && <div className="search-info" role="status">{matchCountText(hits.length)}</div>}
      {searching && hits.length > 0 && (
        <div className="search-results">
          {hits.map((hit, index) => (
            <div className="search-result" key={`${hit.path}-${index}`}>
              <strong>{hit.path}</strong>
              <span>{hit.value}</span>
            </div>
          ))}
        </div>
      )}
    </section>
  );
}
