namespace VeltoEngine
{
    // What a control shows: a text, an image or both, and a tooltip. The three
    // shared carriers let the string and texture overloads of the controls draw
    // without allocating.
    public class GUIContent
    {
        private string m_Text = "";
        private Texture m_Image;
        private string m_Tooltip = "";

        // The content that shows nothing; groups recognise it by identity.
        internal static readonly GUIContent blankContent = new GUIContent("");
        // The same content for scripts: empty text, no image.
        public static readonly GUIContent none = blankContent;
        private static readonly GUIContent s_SharedTextContent = new GUIContent();
        private static readonly GUIContent s_SharedImageContent = new GUIContent();
        private static readonly GUIContent s_SharedTextImageContent = new GUIContent();

        public GUIContent()
        {
        }

        public GUIContent(string text)
        {
            m_Text = text;
        }

        public GUIContent(Texture image)
        {
            m_Image = image;
        }


        public string text
        {
            get { return m_Text; }
            set { m_Text = value; }
        }

        public Texture image
        {
            get { return m_Image; }
            set { m_Image = value; }
        }

        public string tooltip
        {
            get { return m_Tooltip; }
            set { m_Tooltip = value; }
        }

        public static GUIContent FromSharedText(string text)
        {
            s_SharedTextContent.m_Text = text;
            return s_SharedTextContent;
        }

        public static GUIContent FromSharedImage(Texture image)
        {
            s_SharedImageContent.m_Image = image;
            return s_SharedImageContent;
        }

        public static GUIContent FromSharedTextAndImage(string text, Texture image)
        {
            s_SharedTextImageContent.m_Text = text;
            s_SharedTextImageContent.m_Image = image;
            return s_SharedTextImageContent;
        }

        public static GUIContent[] ArrayFromTexts(string[] texts)
        {
            GUIContent[] contents = new GUIContent[texts.Length];
            for (int i = 0; i < texts.Length; ++i)
                contents[i] = new GUIContent(texts[i]);
            return contents;
        }

        public static GUIContent[] ArrayFromImages(Texture[] images)
        {
            GUIContent[] contents = new GUIContent[images.Length];
            for (int i = 0; i < images.Length; ++i)
                contents[i] = new GUIContent(images[i]);
            return contents;
        }

        // The control-ID hint of the text: 0 for none, else 37 times its hash
        // (wrapping to 32 bits).
        public int GetTextHint()
        {
            if (m_Text == null || m_Text.Length == 0)
                return 0;
            return unchecked(m_Text.GetHashCode() * 37);
        }
    }
}
