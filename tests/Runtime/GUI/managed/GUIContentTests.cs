using VeltoEngine;

public static class GUIContentTests
{
    public static void TheTextCarrierIsSharedAndKeepsItsOtherFields()
    {
        GUIContent first = GUIContent.FromSharedText("one");
        GUIContent second = GUIContent.FromSharedText("two");
        Expect.True(object.ReferenceEquals(first, second), "one carrier");
        Expect.Equal("two", first.text, "a holder sees the latest text");
        Expect.True(first.image == null, "no image after text-only calls");
        GUIContent image = GUIContent.FromSharedImage(null);
        Expect.Equal("", image.text, "the image carrier's text stays empty");
        Expect.False(object.ReferenceEquals(first, image), "two carriers");
        GUIContent both = GUIContent.FromSharedTextAndImage("three", null);
        Expect.False(object.ReferenceEquals(both, first), "a third carrier");
        Expect.Equal("three", both.text, "text and image carrier");
    }

    public static void NoneIsTheBlankContent()
    {
        Expect.True(object.ReferenceEquals(GUIContent.none, GUIContent.none), "one object");
        Expect.Equal("", GUIContent.none.text, "its text is empty, not null");
        Expect.Equal("", GUIContent.none.tooltip, "so is its tooltip");
        Expect.False(object.ReferenceEquals(GUIContent.none, new GUIContent("")), "compared by identity");
    }

    public static void ConstructorsStartFromTheInitialValues()
    {
        GUIContent fromNull = new GUIContent((string)null);
        Expect.True(fromNull.text == null, "a null text is stored as given");
        Expect.Equal("", fromNull.tooltip, "tooltip empty");
        GUIContent plain = new GUIContent();
        Expect.Equal("", plain.text, "text empty");
        Expect.True(plain.image == null, "no image");
    }

    public static void TheHintComesFromTheTextOnly()
    {
        Expect.Equal(0, GUIContent.none.GetTextHint(), "blank content");
        Expect.Equal(0, new GUIContent((string)null).GetTextHint(), "null text");
        Expect.Equal(0, new GUIContent((Texture)null).GetTextHint(), "image only");
        GUIContent a = new GUIContent("Play");
        GUIContent b = new GUIContent("Play");
        b.tooltip = "other";
        Expect.Equal(a.GetTextHint(), b.GetTextHint(), "equal texts, equal hints");
        int expected = unchecked("Play".GetHashCode() * 37);
        Expect.Equal(expected, a.GetTextHint(), "37 times the hash, wrapped to 32 bits");
    }

    public static void ArrayBuildersMakeNewContents()
    {
        GUIContent[] empty = GUIContent.ArrayFromTexts(new string[0]);
        Expect.Equal(0, empty.Length, "empty in, empty out");
        Expect.False(object.ReferenceEquals(empty, GUIContent.ArrayFromTexts(new string[0])), "a new array each call");
        GUIContent[] texts = GUIContent.ArrayFromTexts(new string[] { "a", "b" });
        Expect.Equal(2, texts.Length, "one per text");
        Expect.Equal("b", texts[1].text, "in order");
        Expect.False(object.ReferenceEquals(texts[0], texts[1]), "distinct contents");
        Expect.False(object.ReferenceEquals(texts[0], GUIContent.FromSharedText("a")), "not a carrier");
        GUIContent[] images = GUIContent.ArrayFromImages(new Texture[] { null });
        Expect.Equal(1, images.Length, "one per image");
        Expect.Equal("", images[0].text, "image contents have empty text");
    }
}
